#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <variant>

// One running capture stream; destroying it (or stop()) ends it.
class AudioCaptureStream {
public:
    virtual ~AudioCaptureStream() = default;
    // After stop() returns no callback of this stream runs any more. Idempotent.
    virtual void stop() = 0;
    // The source actually recorded (the default source resolved to its name).
    virtual QString sourceName() const = 0;
    // Asks for what the server holds in small pieces again, so a stop can wait for the last samples.
    virtual void hurry() {}
};

// Records mono float samples from a source of the sound server.
class AudioCapture {
public:
    struct Request {
        QString sourceName; // empty: the server's default source
        int sampleRate = 16000;
        QString streamName; // shown in the sound server's stream list
        // Small pieces at first, so the first samples arrive soon; larger ones once the stream runs, so
        // a long recording wakes the process less often.
        std::chrono::milliseconds fragment{10};
        std::chrono::milliseconds steadyFragment{40};
    };
    // Samples in [-1, 1], on the capture thread, in order, never two at once.
    using Samples = std::function<void(std::span<const float> samples)>;
    // The stream broke after it had started (source removed, server gone), on the capture thread.
    using Failure = std::function<void(const QString &reason)>;
    using Result = std::variant<std::unique_ptr<AudioCaptureStream>, QString>;

    virtual ~AudioCapture() = default;

    // Connects and waits until the stream records or fails (at most `timeout`): call it from a worker
    // thread, never the GUI thread. On failure the reason is returned and no callback runs.
    virtual Result start(const Request &request, Samples samples, Failure failure,
                         std::chrono::milliseconds timeout = std::chrono::seconds(5)) = 0;

    // The PulseAudio implementation on the process-wide connection.
    static std::shared_ptr<AudioCapture> createDefault();
};
