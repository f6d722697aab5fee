#include "platform/pulse/PulsePlaybackStream.h"

#include "platform/pulse/PulseLibrary.h"

#include <algorithm>

PulsePlaybackStream::PulsePlaybackStream(std::shared_ptr<PulseConnection> connection, std::vector<float> samples,
                                         QObject *context, AudioOutput::Finished finished)
    : m_connection(std::move(connection)), m_samples(std::move(samples)), m_context(context),
      m_finished(std::move(finished))
{
}

PulsePlaybackStream::~PulsePlaybackStream()
{
    PulseConnection::Lock lock(*m_connection);
    m_reported = true; // a stopped sound reports nothing
    releaseLocked();
}

void PulsePlaybackStream::startLocked(int sampleRate, float volume)
{
    pa_context *context = m_connection->context();
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, std::uint32_t(sampleRate), 1};
    if (!context || !m_connection->isReady() || !libpulse().pa_sample_spec_valid(&spec)) {
        report(false);
        return;
    }
    pa_channel_map map;
    libpulse().pa_channel_map_init_mono(&map);
    PulseProplist props(libpulse().pa_proplist_new());
    libpulse().pa_proplist_sets(props.get(), PA_PROP_MEDIA_ROLE, "music");
    m_stream = libpulse().pa_stream_new_with_proplist(context, "Playback", &spec, &map, props.get());
    if (!m_stream) {
        report(false);
        return;
    }
    libpulse().pa_stream_set_state_callback(m_stream, &PulsePlaybackStream::stateCallback, this);
    libpulse().pa_stream_set_write_callback(m_stream, &PulsePlaybackStream::writeCallback, this);
    pa_cvolume levels;
    libpulse().pa_cvolume_set(&levels, 1, pa_volume_t(std::clamp(double(volume), 0.0, 1.0) * PA_VOLUME_NORM));
    if (libpulse().pa_stream_connect_playback(m_stream, nullptr, nullptr, PA_STREAM_NOFLAGS, &levels, nullptr) < 0) {
        releaseLocked();
        report(false);
    }
}

void PulsePlaybackStream::report(bool ok)
{
    if (m_reported)
        return;
    m_reported = true;
    if (m_finished && m_context)
        QMetaObject::invokeMethod(
            m_context, [finished = m_finished, ok] { finished(ok); }, Qt::QueuedConnection);
}

void PulsePlaybackStream::releaseLocked()
{
    if (m_drain) {
        libpulse().pa_operation_cancel(m_drain.get());
        m_drain.reset();
    }
    if (!m_stream)
        return;
    libpulse().pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    libpulse().pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    if (libpulse().pa_stream_get_state(m_stream) == PA_STREAM_READY ||
        libpulse().pa_stream_get_state(m_stream) == PA_STREAM_CREATING)
        libpulse().pa_stream_disconnect(m_stream);
    libpulse().pa_stream_unref(m_stream);
    m_stream = nullptr;
}

void PulsePlaybackStream::stateCallback(pa_stream *stream, void *userdata)
{
    auto *self = static_cast<PulsePlaybackStream *>(userdata);
    const auto state = libpulse().pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
        self->report(false);
}

void PulsePlaybackStream::writeCallback(pa_stream *stream, size_t bytes, void *userdata)
{
    auto *self = static_cast<PulsePlaybackStream *>(userdata);
    const size_t left = self->m_samples.size() - self->m_written;
    const size_t count = std::min(left, bytes / sizeof(float));
    if (count > 0) {
        libpulse().pa_stream_write(stream, self->m_samples.data() + self->m_written, count * sizeof(float), nullptr, 0,
                                   PA_SEEK_RELATIVE);
        self->m_written += count;
    }
    if (self->m_written == self->m_samples.size() && !self->m_drain) {
        // Everything is queued: the drain answers once the server has played it.
        libpulse().pa_stream_set_write_callback(stream, nullptr, nullptr);
        self->m_drain.reset(libpulse().pa_stream_drain(stream, &PulsePlaybackStream::drainCallback, self));
        if (!self->m_drain)
            self->report(false);
    }
}

void PulsePlaybackStream::drainCallback(pa_stream *, int success, void *userdata)
{
    static_cast<PulsePlaybackStream *>(userdata)->report(success != 0);
}
