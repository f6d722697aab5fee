#include "audio/media/FFmpegHandles.h"

#include "core/LogManager.h"

#include <QFile>

#include <cstdio>
#include <mutex>

namespace FFmpeg {

namespace {
// FFmpeg's own messages go to our log at debug level instead of stderr.
void logCallback(void *avcl, int level, const char *format, va_list args)
{
    if (level > AV_LOG_WARNING)
        return;
    thread_local int printPrefix = 1;
    char line[1024];
    av_log_format_line2(avcl, level, format, args, line, sizeof line, &printPrefix);
    const QString text = QString::fromUtf8(line).trimmed();
    if (!text.isEmpty())
        LogManager::shared().log(LogLevel::debug, QStringLiteral("FFmpeg - ") + text);
}
} // namespace

void initialise()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(logCallback); });
}

InputFormat openInput(const QString &path, QString &error)
{
    initialise();
    // Local files only: a playlist or reference file must not make FFmpeg open network addresses.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext *raw = nullptr;
    const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path);
    const int rc = avformat_open_input(&raw, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) {
        error = errorText(rc);
        return InputFormat();
    }
    InputFormat input(raw);
    const int info = avformat_find_stream_info(input.get(), nullptr);
    if (info < 0) {
        error = errorText(info);
        return InputFormat();
    }
    return input;
}

} // namespace FFmpeg
