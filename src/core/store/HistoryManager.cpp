/*
 * Turns one history request into a LogEntry row. log() picks the context, which is the given one
 * or else the default view context, and runs write() directly when the caller is already on that
 * context's thread, or queues it there otherwise. write() normalizes the recording URL, fills
 * every attribute and removes the row again if insert validation fails. Unless told to skip the
 * save, it then saves through cdSaveContext. The duration text comes from
 * recordingDurationSeconds, formatted by the static durationString overloads.
 */
#include "core/store/HistoryManager.h"

#include "core/LogManager.h"
#include "core/store/CdSaveContext.h"
#include "core/store/LogEntry.h"
#include "core/store/ManagedObjectContext.h"
#include "core/store/PersistenceController.h"
#include "core/store/RecordingDuration.h"

#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QThread>

#include <cmath>

namespace {
// The caller label handed to cdSaveContext with each save of a new entry.
const QString kSaveCaller = QStringLiteral("log(level:message:fileURL:requestID:viewContext:skipSave:)");

// One spelling per file, so entries sharing a recording can be found by their URL.
std::optional<QUrl> normalizedFileURL(const std::optional<QUrl> &url)
{
    // A missing or empty URL stores no file at all, so the entry gets a null fileURL and a "0:00"
    // duration.
    if (!url || url->isEmpty())
        return std::nullopt;
    // Non-file URLs pass through unchanged, and LogEntry's validation then rejects them.
    if (!url->isLocalFile())
        return url;
    // Relative paths resolve against the current directory and dot segments are removed, e.g.
    // "/rec/./a.m4a" becomes "/rec/a.m4a".
    return QUrl::fromLocalFile(QDir::cleanPath(QDir::current().absoluteFilePath(url->toLocalFile())));
}
} // namespace

HistoryManager &HistoryManager::shared()
{
    static HistoryManager manager(PersistenceController::shared().viewContext());
    return manager;
}

HistoryManager::HistoryManager(ManagedObjectContext &defaultContext) : m_defaultContext(defaultContext) {}

void HistoryManager::log(HistoryManagerLogLevel level, const QString &message, const std::optional<QUrl> &fileURL,
                         const QUuid &requestID, ManagedObjectContext *viewContext, bool skipSave)
{
    // A null viewContext falls back to the context given at construction.
    ManagedObjectContext &context = viewContext ? *viewContext : m_defaultContext;
    LogManager::shared().log(LogLevel::info, QStringLiteral("log() - creating LogEntry with level: %1, message: "
                                                            "<privatized>, requestID: %2")
                                                 .arg(int(level))
                                                 .arg(requestID.toString(QUuid::WithoutBraces).toUpper()));
    // Already on the context's thread, so the row is written synchronously before log() returns.
    if (context.thread() == QThread::currentThread()) {
        write(level, message, fileURL, requestID, context, skipSave);
        return;
    }
    // Guards the queued call: if the context is destroyed before it runs, nothing is written.
    QPointer<ManagedObjectContext> target(&context);
    QMetaObject::invokeMethod(
        &context,
        [this, target, level, message, fileURL, requestID, skipSave] {
            if (target)
                write(level, message, fileURL, requestID, *target, skipSave);
        },
        Qt::QueuedConnection);
}

void HistoryManager::write(HistoryManagerLogLevel level, const QString &message, const std::optional<QUrl> &fileURL,
                           const QUuid &requestID, ManagedObjectContext &context, bool skipSave)
{
    // Normalized once, so the stored URL and the measured duration come from the same spelling.
    const auto url = normalizedFileURL(fileURL);
    auto entry = context.insertNewObject<LogEntry>();
    entry->setMessage(message);
    entry->setLevel(qint16(level));
    entry->setFileURL(url);
    entry->setRequestID(requestID);
    entry->setTimestamp(QDateTime::currentDateTime());
    // A recording whose duration cannot be read still gets "0:00" rather than no duration text.
    entry->setFileDurationString(durationString(url));
    LogManager::shared().log(LogLevel::debug, QStringLiteral("log() - logEntry.fileDurationString: ") +
                                                  entry->fileDurationString().value_or(QStringLiteral("nil")));

    // A returned reason means the entry is invalid; it is deleted from the context instead of
    // being saved.
    if (auto why = entry->validateForInsert()) {
        LogManager::shared().log(LogLevel::error,
                                 QStringLiteral("log() - validation failed for LogEntry with error: ") + *why);
        // Left in the context it would fail every later save of that context.
        context.deleteObject(*entry);
        LogManager::shared().log(LogLevel::warning, QStringLiteral("log() - dropped the invalid LogEntry"));
        return;
    }
    // With skipSave the entry stays pending until the caller's own save commits it.
    if (!skipSave)
        AppHelpers::cdSaveContext(&context, kSaveCaller);
}

QString HistoryManager::durationString(const std::optional<QUrl> &fileURL)
{
    if (!fileURL)
        return durationString(0.0);
    return durationString(recordingDurationSeconds(*fileURL).value_or(0.0));
}

QString HistoryManager::durationString(double seconds)
{
    // NaN, infinity and negative values all print as "0:00".
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    // Capped at 1e15 before the cast so it fits a long long; fractions are cut off, e.g. 59.9
    // gives "0:59".
    const auto total = static_cast<long long>(std::trunc(std::min(seconds, 1e15)));
    // Below an hour the minutes are not padded: 125 s gives "2:05"; from 3600 on hours appear,
    // e.g. 3725 s gives "1:02:05".
    if (total < 3600)
        return QString::asprintf("%lld:%02lld", total / 60, total % 60);
    return QString::asprintf("%lld:%02lld:%02lld", total / 3600, (total % 3600) / 60, total % 60);
}
