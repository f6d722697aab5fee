// FFmpeg is loaded when the first recording is written or the first file is read, not when Ordella
// starts: its libraries pull in about 120 others (codecs, network, graphics), which would cost the
// launch about a third of its time and much of its idle memory. The program is therefore not linked
// to FFmpeg; the definitions below stand in for the FFmpeg functions it calls, and each one resolves
// the real function from the library on its first call. A function not listed here fails the link.
#include "core/LogManager.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <array>
#include <cerrno>
#include <cstdarg>
#include <type_traits>

#include <dlfcn.h>

namespace {

enum class Library { avutil, avcodec, avformat, swresample };

// The sonames this build was compiled against.
constexpr std::array<const char *, 4> kSonames{
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
};

// Gives the dlopen handle for one library, or null when that library could not be loaded. The
// first call loads all four libraries together, so a recording that only encodes still brings in
// the format and resampling libraries. A failed load is logged once and never retried: every later
// call for that library gets the same null.
void *open(Library library)
{
    // Each library is opened once, for the life of the process.
    static const std::array<void *, 4> handles = [] {
        // Value-initialised, so a library whose dlopen fails stays null rather than holding
        // garbage.
        std::array<void *, 4> opened{};
        for (size_t i = 0; i < kSonames.size(); ++i) {
            // RTLD_NOW binds all of the library's symbols at load time, so a library missing
            // something it needs fails here, where it is logged, rather than at some later call.
            // RTLD_LOCAL keeps its symbols out of the lookup for libraries loaded afterwards.
            opened[i] = ::dlopen(kSonames[i], RTLD_NOW | RTLD_LOCAL);
            // dlerror() reports the failure of the dlopen just made. The loop goes on, so one
            // missing library does not stop the other three from loading.
            if (!opened[i])
                LogManager::shared().log(LogLevel::error, QStringLiteral("FFmpeg - cannot load ") +
                                                              QLatin1String(kSonames[i]) + QStringLiteral(": ") +
                                                              QString::fromLocal8Bit(::dlerror()));
        }
        // The lambda runs once, on the first call to open(). It is the initialiser of a
        // function-local static, so concurrent first calls wait for it to finish rather than
        // loading twice.
        return opened;
    }();
    return handles[size_t(library)];
}

template <typename Function> Function resolve(Library library, const char *name)
{
    void *handle = open(library);
    // The handle is checked before dlsym because a null handle is not "no library": on glibc it
    // equals RTLD_DEFAULT, which would search the whole global scope instead of this library.
    void *symbol = handle ? ::dlsym(handle, name) : nullptr;
    if (handle && !symbol)
        LogManager::shared().log(LogLevel::error, QStringLiteral("FFmpeg - no function ") + QLatin1String(name));
    return reinterpret_cast<Function>(symbol);
}

// What a function answers when FFmpeg cannot be loaded: an error code, no object, or nothing.
template <typename Result> Result unavailable()
{
    if constexpr (std::is_void_v<Result>)
        return;
    else if constexpr (std::is_pointer_v<Result>)
        return nullptr;
    else
        return AVERROR(ENOSYS);
}

} // namespace

// Hidden: these stand-ins serve this program only and never take the place of FFmpeg's own
// functions inside FFmpeg once it is loaded.
#define ORDELLA_FFMPEG(library, result, name, parameters, arguments)                                                   \
    __attribute__((visibility("hidden"))) result name parameters                                                       \
    {                                                                                                                  \
        static const auto real = resolve<result(*) parameters>(Library::library, #name);                               \
        if (!real)                                                                                                     \
            return unavailable<result>();                                                                              \
        return real arguments;                                                                                         \
    }

extern "C" {
// Each line defines an extern "C" function with FFmpeg's own name and signature. The signature
// must match the declaration in the included FFmpeg header, or the compiler rejects it as a
// conflicting declaration of a C function. The last argument must repeat the parameter names in
// order, because the call is forwarded with them. The function-local static is resolved on the
// first call, thread-safely. A null result is kept as well, so a missing function is looked up and
// logged only once, and every later call goes straight to unavailable(). A wrong library argument
// makes dlsym fail, which shows up as a "no function" log line.
ORDELLA_FFMPEG(avcodec, AVCodecContext *, avcodec_alloc_context3, (const AVCodec *codec), (codec))
ORDELLA_FFMPEG(avcodec, AVPacket *, av_packet_alloc, (void), ())
ORDELLA_FFMPEG(avcodec, const AVCodec *, avcodec_find_encoder_by_name, (const char *name), (name))
ORDELLA_FFMPEG(avcodec, int, avcodec_open2, (AVCodecContext * avctx, const AVCodec *codec, AVDictionary **options),
               (avctx, codec, options))
ORDELLA_FFMPEG(avcodec, int, avcodec_parameters_from_context, (AVCodecParameters * par, const AVCodecContext *codec),
               (par, codec))
ORDELLA_FFMPEG(avcodec, int, avcodec_parameters_to_context, (AVCodecContext * codec, const AVCodecParameters *par),
               (codec, par))
ORDELLA_FFMPEG(avcodec, int, avcodec_receive_frame, (AVCodecContext * avctx, AVFrame *frame), (avctx, frame))
ORDELLA_FFMPEG(avcodec, int, avcodec_receive_packet, (AVCodecContext * avctx, AVPacket *avpkt), (avctx, avpkt))
ORDELLA_FFMPEG(avcodec, int, avcodec_send_frame, (AVCodecContext * avctx, const AVFrame *frame), (avctx, frame))
ORDELLA_FFMPEG(avcodec, int, avcodec_send_packet, (AVCodecContext * avctx, const AVPacket *avpkt), (avctx, avpkt))
ORDELLA_FFMPEG(avcodec, void, av_packet_free, (AVPacket * *pkt), (pkt))
ORDELLA_FFMPEG(avcodec, void, av_packet_rescale_ts, (AVPacket * pkt, AVRational tb_src, AVRational tb_dst),
               (pkt, tb_src, tb_dst))
ORDELLA_FFMPEG(avcodec, void, av_packet_unref, (AVPacket * pkt), (pkt))
ORDELLA_FFMPEG(avcodec, void, avcodec_free_context, (AVCodecContext * *avctx), (avctx))
ORDELLA_FFMPEG(avformat, AVStream *, avformat_new_stream, (AVFormatContext * s, const AVCodec *c), (s, c))
ORDELLA_FFMPEG(avformat, int, av_find_best_stream,
               (AVFormatContext * ic, enum AVMediaType type, int wanted_stream_nb, int related_stream,
                const AVCodec **decoder_ret, int flags),
               (ic, type, wanted_stream_nb, related_stream, decoder_ret, flags))
ORDELLA_FFMPEG(avformat, int, av_read_frame, (AVFormatContext * s, AVPacket *pkt), (s, pkt))
ORDELLA_FFMPEG(avformat, int, av_write_frame, (AVFormatContext * s, AVPacket *pkt), (s, pkt))
ORDELLA_FFMPEG(avformat, int, av_write_trailer, (AVFormatContext * s), (s))
ORDELLA_FFMPEG(avformat, int, avformat_alloc_output_context2,
               (AVFormatContext * *ctx, const AVOutputFormat *oformat, const char *format_name, const char *filename),
               (ctx, oformat, format_name, filename))
ORDELLA_FFMPEG(avformat, int, avformat_find_stream_info, (AVFormatContext * ic, AVDictionary **options), (ic, options))
ORDELLA_FFMPEG(avformat, int, avformat_open_input,
               (AVFormatContext * *ps, const char *url, const AVInputFormat *fmt, AVDictionary **options),
               (ps, url, fmt, options))
ORDELLA_FFMPEG(avformat, int, avformat_write_header, (AVFormatContext * s, AVDictionary **options), (s, options))
ORDELLA_FFMPEG(avformat, int, avio_closep, (AVIOContext * *s), (s))
ORDELLA_FFMPEG(avformat, int, avio_open, (AVIOContext * *s, const char *url, int flags), (s, url, flags))
ORDELLA_FFMPEG(avformat, void, avformat_close_input, (AVFormatContext * *s), (s))
ORDELLA_FFMPEG(avformat, void, avformat_free_context, (AVFormatContext * s), (s))
ORDELLA_FFMPEG(avutil, AVFrame *, av_frame_alloc, (void), ())
ORDELLA_FFMPEG(avutil, int, av_channel_layout_copy, (AVChannelLayout * dst, const AVChannelLayout *src), (dst, src))
ORDELLA_FFMPEG(avutil, int, av_dict_set, (AVDictionary * *pm, const char *key, const char *value, int flags),
               (pm, key, value, flags))
ORDELLA_FFMPEG(avutil, int, av_frame_get_buffer, (AVFrame * frame, int align), (frame, align))
ORDELLA_FFMPEG(avutil, int, av_frame_make_writable, (AVFrame * frame), (frame))
ORDELLA_FFMPEG(avutil, int, av_log_format_line2,
               (void *ptr, int level, const char *fmt, va_list vl, char *line, int line_size, int *print_prefix),
               (ptr, level, fmt, vl, line, line_size, print_prefix))
ORDELLA_FFMPEG(avutil, int, av_opt_set, (void *obj, const char *name, const char *val, int search_flags),
               (obj, name, val, search_flags))
ORDELLA_FFMPEG(avutil, int, av_strerror, (int errnum, char *errbuf, size_t errbuf_size), (errnum, errbuf, errbuf_size))
ORDELLA_FFMPEG(avutil, void, av_channel_layout_default, (AVChannelLayout * ch_layout, int nb_channels),
               (ch_layout, nb_channels))
ORDELLA_FFMPEG(avutil, void, av_channel_layout_uninit, (AVChannelLayout * channel_layout), (channel_layout))
ORDELLA_FFMPEG(avutil, void, av_dict_free, (AVDictionary * *m), (m))
ORDELLA_FFMPEG(avutil, void, av_frame_free, (AVFrame * *frame), (frame))
ORDELLA_FFMPEG(avutil, void, av_frame_unref, (AVFrame * frame), (frame))
ORDELLA_FFMPEG(avutil, void, av_log_set_callback, (void (*callback)(void *, int, const char *, va_list)), (callback))
ORDELLA_FFMPEG(swresample, int, swr_alloc_set_opts2,
               (struct SwrContext * *ps, AVChannelLayout *out_ch_layout, enum AVSampleFormat out_sample_fmt,
                int out_sample_rate, AVChannelLayout *in_ch_layout, enum AVSampleFormat in_sample_fmt,
                int in_sample_rate, int log_offset, void *log_ctx),
               (ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt, in_sample_rate,
                log_offset, log_ctx))
ORDELLA_FFMPEG(swresample, int, swr_convert,
               (struct SwrContext * s, uint8_t **out, int out_count, const uint8_t **in, int in_count),
               (s, out, out_count, in, in_count))
ORDELLA_FFMPEG(swresample, int, swr_get_out_samples, (struct SwrContext * s, int in_samples), (s, in_samples))
ORDELLA_FFMPEG(swresample, int, swr_init, (struct SwrContext * s), (s))
ORDELLA_FFMPEG(swresample, void, swr_free, (struct SwrContext * *s), (s))
}
