#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>

#include <cmath>
#include <functional>
#include <vector>

// Helpers shared by the audio tests.
namespace AudioTestSupport {

// Runs the event loop until `done()` or the time is up; returns done().
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return done();
}

// Lets queued calls run for a while.
inline void pump(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

inline double rms(const std::vector<float> &samples, size_t from = 0, size_t to = size_t(-1))
{
    to = std::min(to, samples.size());
    if (from >= to)
        return 0;
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(to - from));
}

// "format,codec,channels" as ffprobe reads the file. Never empty: without ffprobe, or when it cannot
// read the file, the text says so, and a comparison with the expected format fails instead of passing.
inline QString probe(const QString &path)
{
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (ffprobe.isEmpty())
        return QStringLiteral("<ffprobe not found; install ffmpeg>");
    QProcess process;
    process.start(ffprobe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                            QStringLiteral("format=format_name:stream=codec_name,channels"), QStringLiteral("-of"),
                            QStringLiteral("default=noprint_wrappers=1:nokey=1"), path});
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("<ffprobe failed: ") + QString::fromUtf8(process.readAllStandardError()).trimmed() + u'>';
    const QStringList lines =
        QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() != 3)
        return QStringLiteral("<ffprobe printed: ") + lines.join(u'|') + u'>';
    // ffprobe prints the stream section before the format section.
    return lines[2] + QLatin1Char(',') + lines[0] + QLatin1Char(',') + lines[1];
}

// Overwrites every audio packet of an Opus ".caf" file with bytes no Opus decoder accepts, keeping its
// header and packet table: the file still opens and has its length, and not one packet decodes.
inline bool damageAudioPackets(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = file.readAll();
    qint64 at = 8; // after the file header
    while (at + 12 <= bytes.size()) {
        qint64 size = 0;
        for (int i = 0; i < 8; ++i)
            size = (size << 8) | uchar(bytes[at + 4 + i]);
        if (bytes.mid(at, 4) == "data") {
            const qint64 from = at + 12 + 4; // after the edit count
            const qint64 length = bytes.size() - from;
            return length > 0 && file.seek(from) && file.write(QByteArray(length, char(0xFF))) == length;
        }
        at += 12 + size;
    }
    return false;
}

} // namespace AudioTestSupport
