#pragma once

#include "audio/SampleRing.h"
#include "audio/media/OpusCafWriter.h"
#include "platform/AudioCapture.h"

#include <QUrl>

#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class SerialWorker;

// One capture stream written, unmixed, into its own Opus ".caf" file (16 kHz, mono, 16 kbit/s).
// Used from `worker`'s thread, which also encodes and writes: the capture callback only hands the
// samples over through a ring, so a slow disk never holds up the sound server's thread (and the
// lock that a dictation start takes there). The worker outlives the writer.
class StreamCaptureAudioOutputWriter {
public:
    StreamCaptureAudioOutputWriter(const QUrl &outputURL, SerialWorker &worker);
    virtual ~StreamCaptureAudioOutputWriter();
    StreamCaptureAudioOutputWriter(const StreamCaptureAudioOutputWriter &) = delete;
    StreamCaptureAudioOutputWriter &operator=(const StreamCaptureAudioOutputWriter &) = delete;

    const QUrl &outputURL() const { return m_outputURL; }

    // Opens the file and starts recording `sourceName` (empty: the default source).
    std::optional<QString> start(AudioCapture &capture, const QString &sourceName, const QString &streamName);
    // Stops the stream, writes what is still in the ring and completes the file (header and packet
    // table); safe to call twice.
    std::optional<QString> finish();
    // Stops and removes the file (a start that failed).
    void discard();

    // Samples handed to the encoder so far, and samples lost because the writer fell too far behind.
    long long samplesWritten() const { return m_samples; }
    long long samplesDropped() const;

protected:
    // Worker: encodes and writes one block; the error's text when it fails.
    virtual std::optional<QString> writeSamples(std::span<const float> samples);

private:
    struct HandOver;

    void stopStream();
    void drain();

    QUrl m_outputURL;
    SerialWorker &m_worker;
    std::unique_ptr<OpusCafWriter> m_writer;
    std::unique_ptr<AudioCaptureStream> m_stream;
    std::shared_ptr<HandOver> m_handOver;
    std::vector<float> m_drainBuffer;
    std::optional<QString> m_writeError; // first failed write; later samples are dropped
    std::atomic<long long> m_samples{0};
};
