#pragma once

#include "platform/AudioOutput.h"
#include "platform/pulse/PulseConnection.h"
#include "platform/pulse/PulseHandles.h"

#include <QPointer>

#include <vector>

// One libpulse playback stream fed from memory. Callbacks run on the main loop's thread (lock held);
// the finish report goes to the context object's thread by a queued call.
class PulsePlaybackStream : public AudioOutputStream {
public:
    PulsePlaybackStream(std::shared_ptr<PulseConnection> connection, std::vector<float> samples, QObject *context,
                        AudioOutput::Finished finished);
    ~PulsePlaybackStream() override;

    // Lock held; on failure reports the finish (false) itself.
    void startLocked(int sampleRate, float volume);

private:
    void report(bool ok); // lock held, once
    void releaseLocked();
    static void stateCallback(pa_stream *stream, void *self);
    static void writeCallback(pa_stream *stream, size_t bytes, void *self);
    static void drainCallback(pa_stream *stream, int success, void *self);

    std::shared_ptr<PulseConnection> m_connection;
    std::vector<float> m_samples;
    size_t m_written = 0;
    QObject *m_context;
    AudioOutput::Finished m_finished;
    pa_stream *m_stream = nullptr;
    PulseOperation m_drain;
    bool m_reported = false;
};
