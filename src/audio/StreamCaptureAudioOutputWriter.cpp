#include "audio/StreamCaptureAudioOutputWriter.h"

#include "audio/media/RecordingFormat.h"
#include "core/LogManager.h"

#include <QFile>

StreamCaptureAudioOutputWriter::StreamCaptureAudioOutputWriter(const QUrl &outputURL) : m_outputURL(outputURL) {}

StreamCaptureAudioOutputWriter::~StreamCaptureAudioOutputWriter()
{
    finish();
}

std::optional<QString> StreamCaptureAudioOutputWriter::start(AudioCapture &capture, const QString &sourceName,
                                                             const QString &streamName)
{
    m_writer = std::make_unique<OpusCafWriter>();
    if (auto error = m_writer->open(m_outputURL.toLocalFile(), RecordingFormat::kSampleRate)) {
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
        [this](std::span<const float> samples) {
            if (m_writeError)
                return;
            if (auto error = m_writer->write(samples))
                m_writeError = error->message;
            m_samples += (long long)samples.size();
        },
        [this](const QString &reason) {
            LogManager::shared().log(LogLevel::error,
                                     QStringLiteral("StreamCaptureAudioOutputWriter - the stream for %1 ended: %2")
                                         .arg(m_outputURL.fileName(), reason));
        });
    if (auto *error = std::get_if<QString>(&started)) {
        discard();
        return *error;
    }
    m_stream = std::move(std::get<std::unique_ptr<AudioCaptureStream>>(started));
    return std::nullopt;
}

std::optional<QString> StreamCaptureAudioOutputWriter::finish()
{
    if (m_stream) {
        m_stream->stop();
        m_stream.reset();
    }
    if (!m_writer)
        return std::nullopt;
    auto error = m_writer->finish();
    m_writer.reset();
    if (m_writeError)
        LogManager::shared().log(LogLevel::error,
                                 QStringLiteral("StreamCaptureAudioOutputWriter.stream(_:didOutputSampleBuffer:of:) - "
                                                "Failed to append sample buffer: ") +
                                     *m_writeError);
    if (error)
        return error->message;
    return std::nullopt;
}

void StreamCaptureAudioOutputWriter::discard()
{
    if (m_stream) {
        m_stream->stop();
        m_stream.reset();
    }
    if (m_writer)
        m_writer->discard();
    m_writer.reset();
    QFile::remove(m_outputURL.toLocalFile());
}
