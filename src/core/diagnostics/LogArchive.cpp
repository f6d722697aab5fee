/*
 * Builds diagnostics from one log file. getShortLog writes the log's last characters to
 * short_log.txt beside it. getLogZip builds ODL_logs.zip in the same folder from a copy of the
 * log, the short log, and process and OS details. Text files are written through QSaveFile, and
 * the zip is made under a temporary name and renamed into place, so a reader never sees a
 * half-written file. Its own failures go to the system log.
 */
#include "core/diagnostics/LogArchive.h"

#include "core/LogManager.h"
#include "core/diagnostics/FileManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>

#include <filesystem>

#include <algorithm>
#include <system_error>

namespace {
// The archive's own diagnostics go to the system log, as the log itself may be what is broken.
void systemLog(LogLevel level, const QString &text)
{
    LogManager::sendToSyslog(level, text.toUtf8());
}

// QSaveFile writes to a temporary file and renames it on commit; on a short write commit is
// skipped and the old file is kept. Returns the error text, or none on success.
std::optional<QString> writeAtomically(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}
} // namespace

LogArchive LogArchive::forApplicationLog()
{
    return LogArchive(LogManager::shared().logFilePath());
}

LogArchive::LogArchive(QString logFilePath) : m_logFilePath(std::move(logFilePath)) {}

// Counts grapheme clusters, not UTF-16 units, so an emoji or an accented letter never gets cut in
// half.
QString LogArchive::lastCharacters(const QString &text, int count)
{
    if (count <= 0)
        return QString();
    // Look at a tail generously longer than `count` characters first; the whole text only when
    // the characters there are unusually long (combining sequences, emoji families).
    const qsizetype window = std::min<qsizetype>(text.size(), qsizetype(count) * 4 + 16);
    // Two passes: the tail window, then the whole text. When the window already covers the text,
    // the first pass starts at 0 and is the only one.
    for (const qsizetype from : {text.size() - window, qsizetype(0)}) {
        const QString tail = text.mid(from);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, tail);
        finder.toEnd();
        qsizetype start = tail.size();
        int taken = 0;
        while (taken < count) {
            const qsizetype previous = finder.toPreviousBoundary();
            if (previous < 0)
                break;
            start = previous;
            // The first boundary before the end is below tail.size(), so each step back counts one
            // whole cluster.
            if (previous < tail.size())
                ++taken;
            if (previous == 0)
                break;
        }
        // A window result is kept only if its first cluster does not start at the window's cut,
        // where a cluster may have been split; otherwise the whole text is scanned.
        if (taken == count && (from == 0 || start > 0))
            return tail.mid(start);
        // With the whole text scanned, fewer than count clusters means the entire text.
        if (from == 0)
            return tail.mid(start);
    }
    return text;
}

std::optional<QString> LogArchive::getShortLog(int count) const
{
    if (m_logFilePath.isEmpty())
        return std::nullopt;
    QFile log(m_logFilePath);
    if (!log.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Stateless strict UTF-8: any invalid byte makes the short log none rather than a text with
    // replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(log.readAll());
    if (decoder.hasError() || log.error() != QFile::NoError)
        return std::nullopt;

    // Always the same name beside the log, so each call overwrites the last short log.
    const QString path = QFileInfo(m_logFilePath).dir().filePath(QStringLiteral("short_log.txt"));
    if (auto error = writeAtomically(path, lastCharacters(text, count))) {
        systemLog(LogLevel::error, QStringLiteral("LogManager.getShortLog() - failed to write short log: ") + *error);
        return std::nullopt;
    }
    return path;
}

std::optional<QString> LogArchive::getLogZip() const
{
    if (m_logFilePath.isEmpty()) {
        systemLog(LogLevel::error, QStringLiteral("LogManager.getLogZip() - logFileURL is nil"));
        return std::nullopt;
    }
    const QDir logsFolder = QFileInfo(m_logFilePath).dir();
    const QString zipPath = logsFolder.filePath(QStringLiteral("ODL_logs.zip"));
    systemLog(LogLevel::info, QStringLiteral("LogManager.getLogZip() - zipFileURL: ") + zipPath);

    // The work folder of earlier versions, left by a run that did not finish.
    const QString oldWorkPath = logsFolder.filePath(QStringLiteral("ODL_logs"));
    // Removed so it does not linger beside the new work folders.
    if (QFileInfo::exists(oldWorkPath))
        QDir(oldWorkPath).removeRecursively();
    // Built under names of its own and renamed into place: another gathering never finds it half made.
    QTemporaryDir work(logsFolder.filePath(QStringLiteral("ODL_logs.XXXXXX")));
    if (!work.isValid()) {
        systemLog(LogLevel::error, QStringLiteral("LogManager.getLogZip() - failed to create temporary directory: ") +
                                       work.errorString());
        return std::nullopt;
    }
    // A sibling of the work folder, not inside it, so the zip never includes itself.
    const QString partPath = work.path() + QStringLiteral(".zip");

    // A missing short log or a failed copy is logged only; the zip is made without it.
    if (const auto shortLog = getShortLog(kShortLogCharacters)) {
        QFile shortFile(*shortLog);
        if (!shortFile.copy(work.filePath(QStringLiteral("short_log.txt"))))
            systemLog(LogLevel::error, QStringLiteral("LogManager.getLogZip() - failed to copy short log file: ") +
                                           shortFile.errorString());
    }
    QFile logFile(m_logFilePath);
    // Only the log copy is required: without it there is no archive. The work folder is new, so
    // QFile::copy, which never overwrites, finds no file in the way.
    if (!logFile.copy(work.filePath(QFileInfo(m_logFilePath).fileName()))) {
        systemLog(LogLevel::error,
                  QStringLiteral("LogManager.getLogZip() - failed to copy log file: ") + logFile.errorString());
        return std::nullopt;
    }
    // Process and OS details are optional; a failed write is logged and the zip goes on without
    // that file.
    if (auto error = writeAtomically(work.filePath(QStringLiteral("process_details.txt")),
                                     RunningProcess::detailsText(runningProcesses())))
        systemLog(LogLevel::error,
                  QStringLiteral("LogManager.getLogZip() - failed to write process details: ") + *error);
    if (auto error = writeAtomically(work.filePath(QStringLiteral("os_details.txt")), systemDetails().text()))
        systemLog(LogLevel::error, QStringLiteral("LogManager.getLogZip() - failed to write OS details: ") + *error);

    const auto zipError = FileManager::zipFolder(work.path(), partPath);
    // Removed before the rename check, and a failed removal also fails the whole call.
    const bool removed = work.remove();
    std::error_code renameError;
    // On POSIX, std::filesystem::rename replaces an existing ODL_logs.zip in one step.
    if (!zipError)
        std::filesystem::rename(QFile::encodeName(partPath).toStdString(), QFile::encodeName(zipPath).toStdString(),
                                renameError);
    if (zipError || renameError || !removed) {
        // Any failure also deletes the partial zip, so no stray .zip is left beside the work
        // folders.
        QFile::remove(partPath);
        systemLog(LogLevel::error,
                  QStringLiteral("LogManager.getLogZip() - error creating zip or process details file: ") +
                      (zipError      ? zipError->localizedDescription
                       : renameError ? QString::fromStdString(renameError.message())
                                     : QStringLiteral("could not remove ") + work.path()));
        return std::nullopt;
    }
    return zipPath;
}
