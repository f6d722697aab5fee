/*
 * Opens one mono 32-bit float record stream on the shared connection and hands its samples to the
 * caller's callback. connectLocked builds the stream, registers the state and read callbacks, asks
 * for a starting fragment size, connects, and then blocks in the connection's wait until the
 * stream is ready, failed or terminated; any failure releases the stream and returns a reason, and
 * success returns nullopt. On the main loop thread readCallback drains every readable chunk and
 * then switches once to the larger steady fragment, which hurry() cancels. stateCallback reports a
 * failure only after the stream was ready, and only once.
 */
#include "platform/pulse/PulseCaptureStream.h"

#include "platform/pulse/PulseHandles.h"
#include "platform/pulse/PulseLibrary.h"

#include <algorithm>

PulseCaptureStream::PulseCaptureStream(std::shared_ptr<PulseConnection> connection, AudioCapture::Samples samples,
                                       AudioCapture::Failure failure)
    : m_connection(std::move(connection)), m_samples(std::move(samples)), m_failure(std::move(failure))
{
}

PulseCaptureStream::~PulseCaptureStream()
{
    // Clears the callbacks and drops the stream under the lock, so libpulse has no pointer to this
    // object once it is gone.
    stop();
}

std::optional<QString> PulseCaptureStream::connectLocked(const AudioCapture::Request &request,
                                                         std::chrono::milliseconds timeout)
{
    pa_context *context = m_connection->context();
    // The context is null before the first connection attempt; failing here avoids waiting on a
    // server that is not connected.
    if (!context || !m_connection->isReady())
        return QStringLiteral("the sound server is not reachable");
    // The rate comes straight from the request, so pa_sample_spec_valid is what turns a bad rate
    // such as 0 into an error string.
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, std::uint32_t(request.sampleRate), 1};
    if (!libpulse().pa_sample_spec_valid(&spec))
        return QStringLiteral("unsupported sample rate %1").arg(request.sampleRate);
    pa_channel_map map;
    libpulse().pa_channel_map_init_mono(&map);
    PulseProplist props(libpulse().pa_proplist_new());
    libpulse().pa_proplist_sets(props.get(), PA_PROP_MEDIA_ROLE, "production");
    // An empty stream name falls back to a fixed label; the UTF-8 buffer has to outlive the
    // pa_stream_new call.
    const QByteArray name = (request.streamName.isEmpty() ? QStringLiteral("Recording") : request.streamName).toUtf8();
    m_stream = libpulse().pa_stream_new_with_proplist(context, name.constData(), &spec, &map, props.get());
    if (!m_stream)
        return QString::fromUtf8(libpulse().pa_strerror(libpulse().pa_context_errno(context)));
    libpulse().pa_stream_set_state_callback(m_stream, &PulseCaptureStream::stateCallback, this);
    libpulse().pa_stream_set_read_callback(m_stream, &PulseCaptureStream::readCallback, this);

    pa_buffer_attr attributes;
    // A value of -1 asks the server for its default; only fragsize, the size of each delivered
    // record chunk, is chosen here.
    attributes.maxlength = std::uint32_t(-1);
    attributes.tlength = std::uint32_t(-1);
    attributes.prebuf = std::uint32_t(-1);
    attributes.minreq = std::uint32_t(-1);
    // Converts the requested duration to bytes for this spec: for example, 10 ms at 48000 Hz mono
    // float gives 480 samples of 4 bytes, which is 1920 bytes.
    attributes.fragsize = std::uint32_t(libpulse().pa_usec_to_bytes(
        pa_usec_t(std::chrono::duration_cast<std::chrono::microseconds>(request.fragment).count()), &spec));
    m_startFragmentBytes = attributes.fragsize;
    // The steady size is kept only when it is larger than the start size; otherwise it stays 0 and
    // readCallback leaves fragsize alone.
    if (request.steadyFragment > request.fragment)
        m_steadyFragmentBytes = std::uint32_t(libpulse().pa_usec_to_bytes(
            pa_usec_t(std::chrono::duration_cast<std::chrono::microseconds>(request.steadyFragment).count()), &spec));
    const QByteArray device = request.sourceName.toUtf8();
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY);
    // A null device name lets the server pick its default source.
    if (libpulse().pa_stream_connect_record(m_stream, device.isEmpty() ? nullptr : device.constData(), &attributes,
                                            flags) < 0) {
        const QString reason = QString::fromUtf8(libpulse().pa_strerror(libpulse().pa_context_errno(context)));
        releaseLocked();
        return reason;
    }
    // stateCallback wakes this wait on every state change; false means the timeout passed first.
    const bool settled = m_connection->waitLocked(
        [this] {
            const auto state = libpulse().pa_stream_get_state(m_stream);
            return state == PA_STREAM_READY || state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
        },
        timeout);
    // A timeout and a failed or terminated stream both release the stream here, so a later stop()
    // finds nothing to do.
    if (!settled || libpulse().pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        const QString reason = settled ? QString::fromUtf8(libpulse().pa_strerror(libpulse().pa_context_errno(context)))
                                       : QStringLiteral("the sound server did not start the stream in time");
        releaseLocked();
        return reason;
    }
    // Failures before this point are returned by connectLocked; stateCallback reports only those
    // that come after it.
    m_wasReady = true;
    // This is the device the server actually chose, which matters when the request named none.
    m_sourceName = QString::fromUtf8(libpulse().pa_stream_get_device_name(m_stream));
    return std::nullopt;
}

void PulseCaptureStream::hurry()
{
    PulseConnection::Lock lock(*m_connection);
    // Cleared even if the stream is not ready, so a pending switch to the steady size in
    // readCallback cannot happen later.
    m_steadyFragmentBytes = 0;
    if (!m_stream || libpulse().pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return;
    // Copies the current attributes so that only fragsize changes; the result is not awaited, so
    // the operation is unreferenced at once.
    pa_buffer_attr attributes = *libpulse().pa_stream_get_buffer_attr(m_stream);
    attributes.fragsize = m_startFragmentBytes;
    if (pa_operation *op = libpulse().pa_stream_set_buffer_attr(m_stream, &attributes, nullptr, nullptr))
        libpulse().pa_operation_unref(op);
}

void PulseCaptureStream::stop()
{
    PulseConnection::Lock lock(*m_connection);
    releaseLocked();
}

void PulseCaptureStream::releaseLocked()
{
    if (!m_stream)
        return;
    // The callbacks are cleared first, so nothing reaches this object while the stream
    // disconnects.
    libpulse().pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    libpulse().pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    // Only a connecting or ready stream is disconnected; in any other state the stream is just
    // unreferenced.
    if (libpulse().pa_stream_get_state(m_stream) == PA_STREAM_READY ||
        libpulse().pa_stream_get_state(m_stream) == PA_STREAM_CREATING)
        libpulse().pa_stream_disconnect(m_stream);
    libpulse().pa_stream_unref(m_stream);
    m_stream = nullptr;
}

void PulseCaptureStream::stateCallback(pa_stream *stream, void *userdata)
{
    auto *self = static_cast<PulseCaptureStream *>(userdata);
    const auto state = libpulse().pa_stream_get_state(stream);
    // m_wasReady keeps connect-time failures out of this path, and m_failureReported limits the
    // report to one.
    if ((state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) && self->m_wasReady && !self->m_failureReported) {
        self->m_failureReported = true;
        if (self->m_failure)
            self->m_failure(state == PA_STREAM_FAILED
                                ? QString::fromUtf8(libpulse().pa_strerror(
                                      libpulse().pa_context_errno(libpulse().pa_stream_get_context(stream))))
                                : QStringLiteral("the stream was ended by the sound server"));
    }
    // Wakes connectLocked's wait after every state change, so it re-reads the state.
    self->m_connection->wakeWaiters();
}

void PulseCaptureStream::readCallback(pa_stream *stream, size_t, void *userdata)
{
    auto *self = static_cast<PulseCaptureStream *>(userdata);
    // Drains everything readable now, not just the amount given with this notification.
    while (libpulse().pa_stream_readable_size(stream) > 0) {
        const void *data = nullptr;
        size_t bytes = 0;
        if (libpulse().pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            return;
        // Mono, so there is one float per frame; any trailing partial float is dropped by the
        // division.
        const size_t count = bytes / sizeof(float);
        if (data) {
            self->m_samples(std::span<const float>(static_cast<const float *>(data), count));
        } else {
            // A hole (lost data): silence keeps the timing of what follows.
            self->m_silence.assign(count, 0.0f);
            self->m_samples(std::span<const float>(self->m_silence));
        }
        // The peeked fragment has to be dropped before the next peek can return new data.
        libpulse().pa_stream_drop(stream);
    }
    // Runs after the first delivery only; zeroing the field makes the switch to the steady
    // fragment a one-time step.
    if (self->m_steadyFragmentBytes) {
        pa_buffer_attr attributes = *libpulse().pa_stream_get_buffer_attr(stream);
        attributes.fragsize = self->m_steadyFragmentBytes;
        self->m_steadyFragmentBytes = 0;
        if (pa_operation *op = libpulse().pa_stream_set_buffer_attr(stream, &attributes, nullptr, nullptr))
            libpulse().pa_operation_unref(op);
    }
}
