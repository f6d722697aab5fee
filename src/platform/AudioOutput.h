#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

// One sound being played; destroying it stops it without a finish report.
class AudioOutputStream {
public:
    virtual ~AudioOutputStream() = default;
};

// Plays mono PCM through the sound server's default output.
class AudioOutput {
public:
    // Called once on `context`'s thread: true when everything was played, false when playback failed.
    using Finished = std::function<void(bool ok)>;

    virtual ~AudioOutput() = default;
    // Returns at once; the stream connects and plays in the background.
    virtual std::unique_ptr<AudioOutputStream> play(std::vector<float> samples, int sampleRate, float volume,
                                                    QObject *context, Finished finished) = 0;

    static std::shared_ptr<AudioOutput> createDefault();
};
