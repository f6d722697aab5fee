/*
 * Opens a record stream: waits until the shared connection is ready, then builds a
 * PulseCaptureStream and connects it under the connection's lock, returning either an error text
 * or the stream as an AudioCaptureStream.
 */
#include "platform/pulse/PulseAudioCapture.h"

#include "platform/pulse/PulseCaptureStream.h"

PulseAudioCapture::PulseAudioCapture(std::shared_ptr<PulseConnection> connection) : m_connection(std::move(connection))
{
}

AudioCapture::Result PulseAudioCapture::start(const Request &request, Samples samples, Failure failure,
                                              std::chrono::milliseconds timeout)
{
    if (!m_connection->waitUntilReady(timeout)) {
        const QString error = m_connection->lastError();
        // The connection's own last error, when it has one, is appended to the message.
        return error.isEmpty() ? QStringLiteral("the sound server is not reachable")
                               : QStringLiteral("the sound server is not reachable: ") + error;
    }
    auto stream = std::make_unique<PulseCaptureStream>(m_connection, std::move(samples), std::move(failure));
    // connectLocked() expects the connection's lock to be held, as its name says.
    PulseConnection::Lock lock(*m_connection);
    if (auto error = stream->connectLocked(request, timeout))
        return *error;
    return std::unique_ptr<AudioCaptureStream>(std::move(stream));
}
