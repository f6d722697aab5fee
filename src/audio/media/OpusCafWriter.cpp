/*
 * Encodes mono PCM into a growing Opus CAF file through FFmpeg's libopus encoder. open() sets up
 * the encoder, the CafStreamFile, an optional resampler to the recording rate and one reusable
 * frame. write() converts or resamples input into m_pending, and encodeBuffered() cuts it into
 * fixed 20 ms frames that sendFrame() hands to the encoder, with drainPackets() appending each
 * finished packet to the file. finish() flushes the resampler, pads the last partial frame, drains
 * the encoder and closes the file with its valid length in 48 kHz frames. Errors go through
 * fail(), which logs them; a packet that cannot be appended sets m_failed and blocks later writes.
 */
#include "audio/media/OpusCafWriter.h"

#include "core/LogManager.h"
#include "core/RecordingFormat.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <QFile>

#include <algorithm>
#include <cmath>

namespace {
// At the 16 kHz recording rate this is 320 samples. Every frame sent to the encoder is exactly
// this long, and the frame buffer allocated in open() holds just this many.
constexpr int kFrameSamples = RecordingFormat::kSampleRate / 50; // 20 ms, the encoder's default frame
constexpr int kOpusFileRate = 48000;
// Converts encoder samples to the 48 kHz frames the file counts: 48000 / 16000 = 3, so one
// 320-sample frame is 960 file frames. It is an integer division, exact only while the recording
// rate divides 48000.
constexpr int kRateScale = kOpusFileRate / RecordingFormat::kSampleRate;
} // namespace

OpusCafWriter::OpusCafWriter() = default;

OpusCafWriter::~OpusCafWriter() = default;

// Logs the message with the class prefix and returns it as the error, so callers can write return
// fail(...).
std::optional<MediaError> OpusCafWriter::fail(const QString &what)
{
    LogManager::shared().log(LogLevel::error, QStringLiteral("OpusCafWriter - %1").arg(what));
    return MediaError{what};
}

// Encoder and resampler are released before the file is removed; open() calls this for failures
// that happen after the file has been created.
void OpusCafWriter::discard()
{
    m_encoder.reset();
    m_resampler.reset();
    m_file.remove();
}

std::optional<MediaError> OpusCafWriter::open(const QString &path, int inputSampleRate, int complexity)
{
    // m_finished stays true after finish(), so a writer cannot be reopened; each file needs a new
    // writer.
    if (m_file.isOpen() || m_finished)
        return fail(QStringLiteral("open() called twice"));
    if (inputSampleRate <= 0)
        return fail(QStringLiteral("invalid input sample rate %1").arg(inputSampleRate));
    FFmpeg::initialise();
    m_path = path;
    m_inputRate = inputSampleRate;

    const AVCodec *codec = avcodec_find_encoder_by_name("libopus");
    if (!codec)
        return fail(QStringLiteral("no Opus encoder (libopus) in this FFmpeg"));
    m_encoder.reset(avcodec_alloc_context3(codec));
    if (!m_encoder)
        return fail(QStringLiteral("out of memory"));
    m_encoder->sample_rate = RecordingFormat::kSampleRate;
    m_encoder->sample_fmt = AV_SAMPLE_FMT_FLT;
    m_encoder->bit_rate = RecordingFormat::kBitRate;
    m_encoder->time_base = AVRational{1, RecordingFormat::kSampleRate};
    // Out-of-range complexity is clamped, e.g. 12 becomes 10 and -1 becomes 0.
    m_encoder->compression_level = std::clamp(complexity, 0, 10);
    av_channel_layout_default(&m_encoder->ch_layout, RecordingFormat::kChannels);
    // Speech is what we record; the voice mode keeps it intelligible at this low bit rate.
    av_opt_set(m_encoder->priv_data, "application", "voip", 0);
    int rc = 0;
    if ((rc = avcodec_open2(m_encoder.get(), codec, nullptr)) < 0) {
        m_encoder.reset();
        return fail(QStringLiteral("cannot open the Opus encoder: %1").arg(FFmpeg::errorText(rc)));
    }
    // Opus packets count frames at 48 kHz, whatever rate the encoder takes.
    const int frameSize = m_encoder->frame_size > 0 ? m_encoder->frame_size : kFrameSamples;
    // The file header describes packets in 48 kHz frames: with the encoder's 320-sample frame,
    // framesPerPacket is 960. The format id packs the characters o, p, u, s into one 32-bit code,
    // first character in the high byte.
    CafStreamFile::Format format;
    format.sampleRate = double(kOpusFileRate);
    format.formatId = 'o' << 24 | 'p' << 16 | 'u' << 8 | 's';
    format.framesPerPacket = uint32_t(frameSize * kRateScale);
    format.channels = uint32_t(RecordingFormat::kChannels);
    // The encoder's initial padding is passed in 48 kHz units as well. If creation fails only the
    // encoder is reset, since there is no file to remove.
    if (auto error = m_file.create(path, format, int32_t(m_encoder->initial_padding * kRateScale))) {
        m_encoder.reset();
        return fail(error->message);
    }

    // A resampler exists only when input is not already at the recording rate; write() tests
    // m_resampler to choose between resampling and copying.
    if (m_inputRate != RecordingFormat::kSampleRate) {
        SwrContext *swr = nullptr;
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        rc = swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_FLT, RecordingFormat::kSampleRate, &mono, AV_SAMPLE_FMT_FLT,
                                 m_inputRate, 0, nullptr);
        m_resampler.reset(swr);
        // swr_init runs only if allocation succeeded, so rc holds the result of whichever call
        // failed for the message.
        if (rc < 0 || (rc = swr_init(m_resampler.get())) < 0) {
            discard();
            return fail(QStringLiteral("cannot resample from %1 Hz: %2").arg(m_inputRate).arg(FFmpeg::errorText(rc)));
        }
    }

    m_frame.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    if (!m_frame || !m_packet) {
        discard();
        return fail(QStringLiteral("out of memory"));
    }
    m_frame->format = AV_SAMPLE_FMT_FLT;
    m_frame->sample_rate = RecordingFormat::kSampleRate;
    // The buffer is sized once for kFrameSamples, and sendFrame() refills it for every frame.
    m_frame->nb_samples = kFrameSamples;
    av_channel_layout_default(&m_frame->ch_layout, RecordingFormat::kChannels);
    if ((rc = av_frame_get_buffer(m_frame.get(), 0)) < 0) {
        discard();
        return fail(QStringLiteral("cannot allocate a frame: %1").arg(FFmpeg::errorText(rc)));
    }
    // Room for eight frames, so typical pushes do not reallocate.
    m_pending.reserve(kFrameSamples * 8);
    return std::nullopt;
}

std::optional<MediaError> OpusCafWriter::write(std::span<const int16_t> samples)
{
    m_converted.resize(samples.size());
    // Scales by 1/32768, so -32768 maps to -1.0 and 32767 to about 0.99997. m_converted is reused
    // across calls instead of allocating each time.
    std::transform(samples.begin(), samples.end(), m_converted.begin(), [](int16_t s) { return float(s) / 32768.0f; });
    return write(std::span<const float>(m_converted));
}

std::optional<MediaError> OpusCafWriter::write(std::span<const float> samples)
{
    if (!m_file.isOpen() || m_finished)
        return MediaError{QStringLiteral("write() on a writer that is not open")};
    if (m_failed)
        return MediaError{QStringLiteral("write() after a failed write")};
    if (samples.empty())
        return std::nullopt;
    if (m_resampler) {
        // Upper bound for this input plus whatever the resampler still buffers; m_pending grows by
        // that much, then shrinks to the count actually produced.
        const int maxOut = swr_get_out_samples(m_resampler.get(), int(samples.size()));
        const size_t start = m_pending.size();
        m_pending.resize(start + size_t(std::max(maxOut, 0)));
        auto *out = reinterpret_cast<uint8_t *>(m_pending.data() + start);
        const auto *in = reinterpret_cast<const uint8_t *>(samples.data());
        const int got = swr_convert(m_resampler.get(), &out, maxOut, &in, int(samples.size()));
        if (got < 0) {
            m_pending.resize(start);
            return fail(QStringLiteral("resampling failed: %1").arg(FFmpeg::errorText(got)));
        }
        m_pending.resize(start + size_t(got));
        // m_samplesIn counts samples at the recording rate, after resampling; finish() turns this
        // count into the file's length.
        m_samplesIn += got;
    } else {
        m_pending.insert(m_pending.end(), samples.begin(), samples.end());
        m_samplesIn += int64_t(samples.size());
    }
    // A tail shorter than one frame stays in m_pending for the next write or for finish().
    return encodeBuffered(false);
}

std::optional<MediaError> OpusCafWriter::encodeBuffered(bool flush)
{
    size_t offset = 0;
    // Whole frames are sent from an advancing offset, and the consumed prefix is erased once at
    // the end, e.g. 1000 pending samples send three frames (960) and keep 40.
    while (m_pending.size() - offset >= size_t(kFrameSamples)) {
        if (auto error = sendFrame(m_pending.data() + offset, kFrameSamples))
            return error;
        offset += kFrameSamples;
    }
    if (flush && offset < m_pending.size()) {
        // The last frame is padded with silence; the packet table's remainder hides the padding.
        const size_t left = m_pending.size() - offset;
        std::vector<float> last(kFrameSamples, 0.0f);
        std::copy_n(m_pending.data() + offset, left, last.data());
        if (auto error = sendFrame(last.data(), kFrameSamples))
            return error;
        offset = m_pending.size();
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(offset));
    return std::nullopt;
}

std::optional<MediaError> OpusCafWriter::sendFrame(const float *samples, int count)
{
    // The encoder may still reference the previous frame's buffer; av_frame_make_writable gives a
    // private buffer before it is overwritten.
    int rc = av_frame_make_writable(m_frame.get());
    if (rc < 0)
        return fail(QStringLiteral("cannot reuse the frame: %1").arg(FFmpeg::errorText(rc)));
    std::copy_n(samples, count, reinterpret_cast<float *>(m_frame->data[0]));
    m_frame->nb_samples = count;
    // Timestamps count samples at the recording rate (time_base 1/16000) and advance by 320 per
    // frame, padded frames included.
    m_frame->pts = m_nextPts;
    m_nextPts += count;
    if ((rc = avcodec_send_frame(m_encoder.get(), m_frame.get())) < 0)
        return fail(QStringLiteral("encoding failed: %1").arg(FFmpeg::errorText(rc)));
    return drainPackets();
}

std::optional<MediaError> OpusCafWriter::drainPackets()
{
    for (;;) {
        const int rc = avcodec_receive_packet(m_encoder.get(), m_packet.get());
        // EAGAIN means the encoder needs more input; EOF appears after the flush in finish(). Both
        // end the drain without error.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return std::nullopt;
        if (rc < 0)
            return fail(QStringLiteral("encoding failed: %1").arg(FFmpeg::errorText(rc)));
        auto written = m_file.appendPacket(std::span<const uint8_t>(m_packet->data, size_t(m_packet->size)));
        // The packet is unreferenced before the append result is checked, so it is released on
        // both paths.
        av_packet_unref(m_packet.get());
        if (written) {
            // Only a failed append sets m_failed, which blocks later writes and makes finish()
            // close at the last whole packet.
            m_failed = true;
            return fail(written->message);
        }
    }
}

std::optional<MediaError> OpusCafWriter::finish()
{
    // A second finish() does nothing and returns no error.
    if (m_finished)
        return std::nullopt;
    if (!m_file.isOpen())
        return MediaError{QStringLiteral("finish() on a writer that is not open")};
    // After a failed write the file keeps what was written; it is closed with its exact table.
    std::optional<MediaError> error;
    if (!m_failed) {
        if (m_resampler) {
            // Whatever the resampler still holds belongs to the end of the recording.
            const int maxOut = swr_get_out_samples(m_resampler.get(), 0);
            if (maxOut > 0) {
                const size_t start = m_pending.size();
                m_pending.resize(start + size_t(maxOut));
                auto *out = reinterpret_cast<uint8_t *>(m_pending.data() + start);
                const int got = swr_convert(m_resampler.get(), &out, maxOut, nullptr, 0);
                m_pending.resize(start + size_t(std::max(got, 0)));
                m_samplesIn += std::max(got, 0);
            }
        }
        // The order matters: the resampler's tail goes into m_pending, then the padded last frame,
        // then the null frame that flushes the encoder, then the final drain. Each step is skipped
        // once an earlier one has failed.
        error = encodeBuffered(true);
        if (!error) {
            const int rc = avcodec_send_frame(m_encoder.get(), nullptr);
            if (rc < 0 && rc != AVERROR_EOF)
                error = fail(QStringLiteral("cannot flush the encoder: %1").arg(FFmpeg::errorText(rc)));
        }
        if (!error)
            error = drainPackets();
    }
    // A file cut short ends at its last whole packet; otherwise it ends at the last sample taken in.
    const int64_t validFrames = m_failed ? -1 : int64_t(std::llround(double(m_samplesIn) * kRateScale));
    // validFrames is the sample count at 48 kHz, e.g. 16001 samples give 48003 frames, so padding
    // in the last packet is not counted. -1 is passed after a failed append. The file is finished
    // even when an earlier step failed, but its own error is reported only if there was none
    // before.
    if (auto finished = m_file.finish(validFrames); finished && !error)
        error = fail(finished->message);
    m_encoder.reset();
    m_resampler.reset();
    m_finished = true;
    return error;
}
