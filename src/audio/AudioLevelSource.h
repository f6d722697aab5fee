#pragma once

#include <QString>

#include <chrono>
#include <functional>

// A stream of speech levels from the microphone, one per buffer of kFramesPerLevel samples.
class AudioLevelSource {
public:
    static constexpr int kFramesPerLevel = 1024;

    // dB of one buffer and when it was complete (steady clock), on the GUI thread, in order.
    using Levels = std::function<void(float db, std::chrono::milliseconds at)>;
    // The stream could not start or broke, on the GUI thread; no level follows.
    using Failure = std::function<void(const QString &reason)>;

    virtual ~AudioLevelSource() = default;

    // Returns at once; the stream starts elsewhere.
    virtual void start(Levels levels, Failure failure) = 0;
    // No callback of the stopped stream runs after this returns. Harmless when not started.
    virtual void stop() = 0;
};
