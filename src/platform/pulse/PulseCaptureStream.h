#pragma once

#include "platform/AudioCapture.h"
#include "platform/pulse/PulseConnection.h"

#include <memory>
#include <vector>

// One libpulse record stream; its callbacks run on the main loop's thread with the lock held.
class PulseCaptureStream : public AudioCaptureStream {
public:
    PulseCaptureStream(std::shared_ptr<PulseConnection> connection, AudioCapture::Samples samples,
                       AudioCapture::Failure failure);
    ~PulseCaptureStream() override;

    // Lock held: creates and connects the stream and waits until it records or fails.
    std::optional<QString> connectLocked(const AudioCapture::Request &request, std::chrono::milliseconds timeout);

    void stop() override;
    QString sourceName() const override { return m_sourceName; }
    void hurry() override;

private:
    void releaseLocked();
    static void stateCallback(pa_stream *stream, void *self);
    static void readCallback(pa_stream *stream, size_t bytes, void *self);

    std::shared_ptr<PulseConnection> m_connection;
    AudioCapture::Samples m_samples;
    AudioCapture::Failure m_failure;
    pa_stream *m_stream = nullptr; // lock held
    bool m_wasReady = false;       // lock held
    bool m_failureReported = false;
    std::uint32_t m_steadyFragmentBytes = 0; // applied after the first samples; 0 when done
    std::uint32_t m_startFragmentBytes = 0;
    QString m_sourceName;
    std::vector<float> m_silence;
};
