/*
 * Records one capture stream into an Opus CAF file. The sound server's callback pushes samples
 * into a ring in the shared HandOver and posts at most one drain job to the worker; drain pops the
 * ring in blocks and encodes them. start opens the encoder and then the stream; finish stops the
 * stream, drains what is left and completes the file; discard stops and deletes it. A queued drain
 * holds only a weak pointer, so it can tell when the writer is gone.
 */
#include "audio/StreamCaptureAudioOutputWriter.h"

#include "audio/SerialWorker.h"
#include "core/LogManager.h"
#include "core/RecordingFormat.h"

#include <QFile>

namespace {

// Samples popped from the ring per pass of drain's loop.
constexpr size_t kDrainBlock = 4096;

} // namespace

// What the capture thread shares with the worker's drains. A drain posted before the writer went
// finds it gone and does nothing.
struct StreamCaptureAudioOutputWriter::HandOver {
    explicit HandOver(StreamCaptureAudioOutputWriter &w) : writer(w) {}

    StreamCaptureAudioOutputWriter &writer;
    // About eight seconds at 16 kHz: the worker may fall that far behind before samples are lost.
    SampleRing ring{1u << 17};
    // Set when the callback posts a drain and cleared when that drain starts, so at most one drain
    // per writer waits in the worker's queue.
    std::atomic<bool> drainPosted{false};
    std::atomic<long long> dropped{0};
};

StreamCaptureAudioOutputWriter::StreamCaptureAudioOutputWriter(const QUrl &outputURL, SerialWorker &worker)
    : m_outputURL(outputURL), m_worker(worker), m_handOver(std::make_shared<HandOver>(*this))
{
}

StreamCaptureAudioOutputWriter::~StreamCaptureAudioOutputWriter()
{
    finish();
}

long long StreamCaptureAudioOutputWriter::samplesDropped() const
{
    return m_handOver->dropped;
}

std::optional<QString> StreamCaptureAudioOutputWriter::start(AudioCapture &capture, const QString &sourceName,
                                                             const QString &streamName)
{
    m_writer = std::make_unique<OpusCafWriter>();
    if (auto error = m_writer->open(m_outputURL.toLocalFile(), RecordingFormat::kSampleRate)) {
        // Reset so that a later finish or drain sees no encoder and writes nothing.
        m_writer.reset();
        LogManager::shared().log(LogLevel::error,
                                 QStringLiteral("StreamCaptureAudioOutputWriter.init() - Failed with error: ") +
                                     error->message);
        return error->message;
    }
    AudioCapture::Request request;
    request.sourceName = sourceName;
    request.sampleRate = RecordingFormat::kSampleRate;
    request.streamName = streamName;
    auto started = capture.start(
        request,
        [handOver = m_handOver.get(), weak = std::weak_ptr<HandOver>(m_handOver),
         worker = &m_worker](std::span<const float> samples) {
            // The sound server's thread: hand over, nothing that may wait on the disk.
            const size_t taken = handOver->ring.push(samples);
            if (taken < samples.size())
                handOver->dropped += (long long)(samples.size() - taken);
            // exchange returns the previous value, so only the callback that flips it from false
            // to true posts a job.
            if (!handOver->drainPosted.exchange(true, std::memory_order_acq_rel))
                worker->post([weak] {
                    if (auto alive = weak.lock())
                        alive->writer.drain();
                });
        },
        [this](const QString &reason) {
            LogManager::shared().log(LogLevel::error,
                                     QStringLiteral("StreamCaptureAudioOutputWriter - the stream for %1 ended: %2")
                                         .arg(m_outputURL.fileName(), reason));
        });
    if (auto *error = std::get_if<QString>(&started)) {
        // Removes the just-created file along with the encoder.
        discard();
        return *error;
    }
    m_stream = std::move(std::get<std::unique_ptr<AudioCaptureStream>>(started));
    return std::nullopt;
}

void StreamCaptureAudioOutputWriter::stopStream()
{
    // No callback runs after this, so the ring only empties from here on.
    if (m_stream) {
        m_stream->stop();
        m_stream.reset();
    }
}

void StreamCaptureAudioOutputWriter::drain()
{
    // Cleared before popping, so samples pushed while this drain runs post a new drain.
    m_handOver->drainPosted.store(false, std::memory_order_release);
    m_drainBuffer.resize(kDrainBlock);
    for (;;) {
        const size_t got = m_handOver->ring.pop(m_drainBuffer);
        if (got == 0)
            break;
        // After a failed write, or with no encoder, blocks are still popped and thrown away so
        // that the ring empties.
        if (!m_writer || m_writeError)
            continue;
        if (auto error = writeSamples(std::span<const float>(m_drainBuffer.data(), got)))
            m_writeError = error;
        else
            m_samples += (long long)got;
    }
}

std::optional<QString> StreamCaptureAudioOutputWriter::writeSamples(std::span<const float> samples)
{
    if (auto error = m_writer->write(samples))
        return error->message;
    return std::nullopt;
}

std::optional<QString> StreamCaptureAudioOutputWriter::finish()
{
    stopStream();
    drain();
    // A second call finds m_writer reset and returns here.
    if (!m_writer)
        return std::nullopt;
    auto error = m_writer->finish();
    m_writer.reset();
    if (const long long dropped = m_handOver->dropped; dropped > 0)
        LogManager::shared().log(LogLevel::error,
                                 QStringLiteral("StreamCaptureAudioOutputWriter - the disk fell behind, %1 samples of "
                                                "%2 were lost")
                                     .arg(dropped)
                                     .arg(m_outputURL.fileName()));
    if (m_writeError)
        LogManager::shared().log(LogLevel::error,
                                 QStringLiteral("StreamCaptureAudioOutputWriter.stream(_:didOutputSampleBuffer:of:) - "
                                                "Failed to append sample buffer: ") +
                                     *m_writeError);
    // Only the encoder's finish error is returned; dropped samples and a failed write are only
    // logged.
    if (error)
        return error->message;
    return std::nullopt;
}

void StreamCaptureAudioOutputWriter::discard()
{
    stopStream();
    if (m_writer)
        m_writer->discard();
    m_writer.reset();
    // Runs after the writer is gone, so whatever is left in the ring is thrown away.
    drain();
    QFile::remove(m_outputURL.toLocalFile());
}
