/*
 * Reads and writes media files. duration() and decode() accept any file FFmpeg can open, while
 * encodeOpusCaf() writes a whole recording through OpusCafWriter. Every read first passes the file
 * to CafPacketTable::read. A damaged CAF is rejected before FFmpeg sees it, and a sound one
 * supplies an exact duration and the priming and remainder frames that decode() trims off.
 * decode() mixes the first audio stream to mono float at the requested rate. Failures are logged
 * with the method and file name, and decode() and the encoders also return them as a MediaError.
 */
#include "audio/media/MediaFile.h"

#include "audio/media/CafPacketTable.h"
#include "audio/media/FFmpegHandles.h"
#include "audio/media/OpusCafWriter.h"
#include "core/LogManager.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

// Only the file name, not the full path, goes into log lines and error messages.
QString nameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

void logFailure(const char *method, const QString &path, const QString &why)
{
    // Produces, for example, "MediaFile.decode() - take.caf: no such file".
    LogManager::shared().log(LogLevel::error,
                             QStringLiteral("MediaFile.%1() - %2: %3").arg(QLatin1String(method), nameOf(path), why));
}

// The CAF header check: an error for a broken CAF file, the packet table for a sound one, nothing for
// files of other formats.
std::variant<std::monostate, CafPacketTable, MediaError> checkCaf(const QString &path)
{
    // An empty result means the file is not CAF, so it is left entirely to FFmpeg.
    auto caf = CafPacketTable::read(path);
    if (!caf)
        return std::monostate{};
    if (auto *error = std::get_if<MediaError>(&*caf))
        return *error;
    return std::get<CafPacketTable>(*caf);
}

// Cover art, which FFmpeg exposes as a video stream with the attached-picture disposition, does
// not count, so an audio file with artwork is measured by its audio alone. Subtitle and data
// streams never count.
bool isMediaStream(const AVStream *stream)
{
    const auto type = stream->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_AUDIO)
        return true;
    return type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

// Length from the streams, or from the last packet when the container does not say.
std::optional<double> probeDuration(AVFormatContext *input)
{
    // Tries three sources in turn: the container's duration, then the longest stream duration,
    // then a scan of every packet. It returns nothing when the file has no audio or video stream,
    // or when the scan finds no timestamped packet.
    bool hasMedia = false;
    double longest = 0;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream *stream = input->streams[i];
        if (!isMediaStream(stream))
            continue;
        hasMedia = true;
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            longest = std::max(longest, double(stream->duration) * av_q2d(stream->time_base));
    }
    if (!hasMedia)
        return std::nullopt;
    // The container duration is in AV_TIME_BASE units (microseconds), so 90000000 gives 90.0
    // seconds.
    if (input->duration != AV_NOPTS_VALUE && input->duration > 0)
        return double(input->duration) / AV_TIME_BASE;
    if (longest > 0)
        return longest;

    // The last resort reads the whole file, so its cost grows with the file's length.
    FFmpeg::Packet packet(av_packet_alloc());
    if (!packet)
        return std::nullopt;
    double end = 0;
    bool anyPacket = false;
    while (av_read_frame(input, packet.get()) >= 0) {
        const AVStream *stream = input->streams[packet->stream_index];
        if (isMediaStream(stream) && packet->pts != AV_NOPTS_VALUE) {
            anyPacket = true;
            const double start = stream->start_time != AV_NOPTS_VALUE ? double(stream->start_time) : 0.0;
            // For example, with a time base of 1/48000, a start time of 312, and a last packet at
            // pts 480312 with duration 960, this gives (481272 − 312) / 48000 = 10.02 seconds.
            end = std::max(end, (double(packet->pts + packet->duration) - start) * av_q2d(stream->time_base));
        }
        av_packet_unref(packet.get());
    }
    if (!anyPacket)
        return std::nullopt;
    return end;
}

} // namespace

std::optional<double> MediaFile::duration(const QString &path)
{
    // A directory or a missing path is reported plainly here, instead of as an FFmpeg open error.
    if (!QFileInfo(path).isFile()) {
        logFailure("duration", path, QStringLiteral("no such file"));
        return std::nullopt;
    }
    const auto caf = checkCaf(path);
    if (const auto *error = std::get_if<MediaError>(&caf)) {
        logFailure("duration", path, error->message);
        return std::nullopt;
    }
    if (const auto *table = std::get_if<CafPacketTable>(&caf)) {
        // When the table gives no exact duration, the code falls through to FFmpeg.
        if (auto exact = table->exactDuration())
            return exact;
    }
    QString error;
    FFmpeg::InputFormat input = FFmpeg::openInput(path, error);
    if (!input) {
        logFailure("duration", path, QStringLiteral("not a readable media file (%1)").arg(error));
        return std::nullopt;
    }
    auto seconds = probeDuration(input.get());
    if (!seconds)
        logFailure("duration", path, QStringLiteral("no audio or video with a length"));
    return seconds;
}

namespace {
// Writes the whole file in one go; a file left half-written by a failure is removed.
template <typename Sample>
std::optional<MediaError> encodeWholeFile(const QString &path, std::span<const Sample> samples, int sampleRate)
{
    // Each step runs only if the ones before it succeeded, so the first error is the one returned,
    // and any error discards the file.
    OpusCafWriter writer;
    std::optional<MediaError> error = writer.open(path, sampleRate);
    if (!error)
        error = writer.write(samples);
    if (!error)
        error = writer.finish();
    if (error)
        writer.discard();
    return error;
}
} // namespace

std::optional<MediaError> MediaFile::encodeOpusCaf(const QString &path, std::span<const float> samples, int sampleRate)
{
    // Both overloads share the template, and the sample type selects which writer.write() is
    // called.
    return encodeWholeFile(path, samples, sampleRate);
}

std::optional<MediaError> MediaFile::encodeOpusCaf(const QString &path, std::span<const int16_t> samples,
                                                   int sampleRate)
{
    return encodeWholeFile(path, samples, sampleRate);
}

std::variant<PcmAudio, MediaError> MediaFile::decode(const QString &path, int sampleRate)
{
    // Logs the reason and also returns it, prefixed with the file name, for the caller.
    auto failed = [&](const QString &why) -> std::variant<PcmAudio, MediaError> {
        logFailure("decode", path, why);
        return MediaError{QStringLiteral("%1: %2").arg(nameOf(path), why)};
    };
    // Rejected before any file work: the rate becomes the resampler's output rate and the
    // numerator of the trim scale.
    if (sampleRate <= 0)
        return failed(QStringLiteral("invalid sample rate %1").arg(sampleRate));
    if (!QFileInfo(path).isFile())
        return failed(QStringLiteral("no such file"));
    const auto caf = checkCaf(path);
    if (const auto *error = std::get_if<MediaError>(&caf))
        return failed(error->message);

    QString openError;
    FFmpeg::InputFormat input = FFmpeg::openInput(path, openError);
    if (!input)
        return failed(QStringLiteral("not a readable media file (%1)").arg(openError));
    const AVCodec *codec = nullptr;
    // Picks the file's preferred audio stream together with a decoder for it. A negative index, or
    // no decoder, ends the decode.
    const int streamIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (streamIndex < 0 || !codec)
        return failed(QStringLiteral("no audio stream that can be decoded"));
    FFmpeg::CodecContext decoder(avcodec_alloc_context3(codec));
    if (!decoder)
        return failed(QStringLiteral("out of memory"));
    // The stream's codec parameters must be copied into the context before it is opened, so
    // opening is skipped if the copy failed; both failures share one message.
    int rc = avcodec_parameters_to_context(decoder.get(), input->streams[streamIndex]->codecpar);
    if (rc >= 0)
        rc = avcodec_open2(decoder.get(), codec, nullptr);
    if (rc < 0)
        return failed(
            QStringLiteral("cannot open the %1 decoder: %2").arg(QLatin1String(codec->name), FFmpeg::errorText(rc)));

    PcmAudio pcm;
    pcm.sampleRate = sampleRate;
    // Stays null until the first decoded frame. That frame's layout, sample format and rate
    // configure the resampler, and every later frame goes through the same one.
    FFmpeg::Resampler resampler;
    int sourceRate = 0;
    // Counts failed sends and receive errors. Decoding carries on past them.
    int badPackets = 0;
    FFmpeg::Frame frame(av_frame_alloc());
    FFmpeg::Packet packet(av_packet_alloc());
    if (!frame || !packet)
        return failed(QStringLiteral("out of memory"));

    // Grows the output by swr_get_out_samples' upper bound, then shrinks it to what swr_convert
    // actually produced; on a negative result it removes the added room and returns false. The
    // output is packed mono float, one sample per output frame, which is why the vector's storage
    // can be written directly. When the bound is zero or negative, nothing is converted and this
    // is not treated as an error.
    auto convert = [&](const uint8_t **data, int count) -> bool {
        const int maxOut = swr_get_out_samples(resampler.get(), count);
        if (maxOut <= 0)
            return true;
        const size_t start = pcm.samples.size();
        pcm.samples.resize(start + size_t(maxOut));
        auto *out = reinterpret_cast<uint8_t *>(pcm.samples.data() + start);
        const int got = swr_convert(resampler.get(), &out, maxOut, data, count);
        pcm.samples.resize(start + size_t(std::max(got, 0)));
        return got >= 0;
    };
    // Drains every frame the decoder has ready. EAGAIN (more input needed) and EOF (fully drained)
    // end the drain normally, and any other error counts as a damaged packet. Only resampler
    // failures return text, and those abort the whole decode.
    auto receiveFrames = [&]() -> std::optional<QString> {
        for (;;) {
            rc = avcodec_receive_frame(decoder.get(), frame.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return std::nullopt;
            if (rc < 0) {
                ++badPackets;
                return std::nullopt;
            }
            if (!resampler) {
                AVChannelLayout inLayout;
                // A layout with unspecified order gets the default layout for its channel count,
                // with at least one channel.
                if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
                    av_channel_layout_default(&inLayout, std::max(frame->ch_layout.nb_channels, 1));
                else
                    av_channel_layout_copy(&inLayout, &frame->ch_layout);
                AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
                SwrContext *swr = nullptr;
                sourceRate = frame->sample_rate;
                int err = swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_FLT, sampleRate, &inLayout,
                                              AVSampleFormat(frame->format), sourceRate, 0, nullptr);
                // Released on both paths; the resampler keeps its own copy of the layout.
                av_channel_layout_uninit(&inLayout);
                // Handed to the owner before err is checked, so a context left half set up is
                // still freed.
                resampler.reset(swr);
                if (err >= 0)
                    err = swr_init(resampler.get());
                if (err < 0)
                    return QStringLiteral("cannot convert the audio: %1").arg(FFmpeg::errorText(err));
            }
            if (!convert(const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples))
                return QStringLiteral("cannot convert the audio");
            av_frame_unref(frame.get());
        }
    };

    while ((rc = av_read_frame(input.get(), packet.get())) >= 0) {
        if (packet->stream_index == streamIndex) {
            if (avcodec_send_packet(decoder.get(), packet.get()) < 0)
                ++badPackets;
            if (auto error = receiveFrames())
                return failed(*error);
        }
        av_packet_unref(packet.get());
    }
    // A null packet switches the decoder to draining, and receiveFrames() then collects the frames
    // it held back, until EOF.
    avcodec_send_packet(decoder.get(), nullptr);
    if (auto error = receiveFrames())
        return failed(*error);
    // Flushes the samples still buffered inside the resampler; its result is ignored.
    if (resampler)
        convert(nullptr, 0);

    // Damaged packets are tolerated as long as something decoded; they are only logged, with their
    // count.
    if (badPackets > 0) {
        if (pcm.samples.empty())
            return failed(QStringLiteral("no packet could be decoded"));
        LogManager::shared().log(
            LogLevel::warning,
            QStringLiteral("MediaFile.decode() - %1: %2 damaged packets skipped").arg(nameOf(path)).arg(badPackets));
    }

    // Our recordings carry the encoder delay and the last frame's padding in the packet table.
    if (const auto *table = std::get_if<CafPacketTable>(&caf); table && table->sampleRate > 0) {
        // Trimming happens only if the table adds up. For example, 500 packets of 960 frames make
        // 480000, which must equal priming 312 + valid 479000 + remainder 688. Otherwise the audio
        // is returned untrimmed.
        const int64_t total = table->packetCount * table->framesPerPacket;
        if (table->hasPacketTable && table->primingFrames >= 0 && table->remainderFrames >= 0 &&
            table->validFrames + table->primingFrames + table->remainderFrames == total) {
            // With a 16000 Hz request from a 48000 Hz table, the scale is 1/3: skip = round(104) =
            // 104 and keep = round(159666.7) = 159667.
            const double scale = sampleRate / table->sampleRate;
            const auto skip = size_t(std::llround(table->primingFrames * scale));
            const auto keep = size_t(std::llround(double(table->validFrames) * scale));
            // If the priming is as long as or longer than everything decoded, the result is empty.
            if (skip < pcm.samples.size())
                pcm.samples.erase(pcm.samples.begin(), pcm.samples.begin() + std::ptrdiff_t(skip));
            else
                pcm.samples.clear();
            // Drops the last packet's padding; audio already shorter than keep is left as it is.
            if (pcm.samples.size() > keep)
                pcm.samples.resize(keep);
        }
    }
    return pcm;
}
