#include "core/store/MaintenanceManager.h"

#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "core/store/CdSaveContext.h"
#include "core/store/LogEntry.h"
#include "core/store/PersistenceController.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {
const QString kRetentionKey = QStringLiteral("historyRetentionDays");

void log(LogLevel level, const QString &text)
{
    LogManager::shared().log(level, text);
}

// The single removal's texts.
void removeFile(const QUrl &url)
{
    const QString path = url.toLocalFile();
    if (!QFileInfo::exists(path)) {
        log(LogLevel::warning, QStringLiteral("removeFile() - file does not exist, skipping: ") + path);
        return;
    }
    QFile file(path);
    if (!file.remove())
        log(LogLevel::error, QStringLiteral("removeFile() - file ") + url.toString() +
                                 QStringLiteral(" not removed, failed with error: ") + file.errorString());
}

QStringList canonicalFolders(const QStringList &folders)
{
    QStringList canonical;
    for (const auto &folder : folders) {
        const QString path = QFileInfo(folder).canonicalFilePath();
        if (!path.isEmpty())
            canonical << path + QLatin1Char('/');
    }
    return canonical;
}
} // namespace

MaintenanceManager &MaintenanceManager::shared()
{
    static MaintenanceManager manager(PersistenceController::shared(), UserDefaults::standard());
    static const bool cleanedUp = (manager.historyCleanup(), true);
    Q_UNUSED(cleanedUp);
    return manager;
}

MaintenanceManager::MaintenanceManager(PersistenceController &persistence, UserDefaults &defaults)
    : m_persistence(persistence), m_defaults(defaults)
{
}

int MaintenanceManager::historyRetentionDays() const
{
    const QVariant stored = m_defaults.value(kRetentionKey);
    bool ok = false;
    const int days = stored.toInt(&ok);
    return stored.isValid() && ok ? days : kDefaultHistoryRetentionDays;
}

void MaintenanceManager::setHistoryRetentionDays(int days)
{
    m_defaults.setValue(kRetentionKey, days);
}

QStringList MaintenanceManager::recordingsFolders() const
{
    QStringList folders;
    const QUrl chosen(m_defaults.stringValue(QStringLiteral("saveRecordingsFolder")));
    if (chosen.isLocalFile())
        folders << chosen.toLocalFile();
    folders << AppConstants::defaultRecordingsPath();
    return folders;
}

void MaintenanceManager::historyCleanup()
{
    const int days = historyRetentionDays();
    if (days < 1) {
        log(LogLevel::warning, QStringLiteral("historyCleanup() - historyRetentionDays set to 0 (keep forever), "
                                              "skipping"));
        return;
    }
    auto context = m_persistence.newBackgroundContext();

    // Local calendar days, so a retention of one day means the same wall-clock time yesterday.
    const QDateTime expiry = QDateTime::currentDateTime().addDays(-days);
    if (!expiry.isValid()) {
        log(LogLevel::warning, QStringLiteral("historyCleanup() - could not create expiry date, skipping"));
        return;
    }
    // The store selects by the indexed timestamp; an entry without one never matches and stays.
    FetchRequest request = LogEntry::fetchRequest();
    request.predicates = {FetchPredicate::less(QStringLiteral("timestamp"), expiry)};
    auto expired = context->fetch<LogEntry>(request);
    auto total = context->count(LogEntry::fetchRequest());
    if (std::holds_alternative<StoreError>(expired) || std::holds_alternative<StoreError>(total)) {
        const StoreError error = std::holds_alternative<StoreError>(expired) ? std::get<StoreError>(expired)
                                                                            : std::get<StoreError>(total);
        log(LogLevel::error,
            QStringLiteral("historyCleanup() - could not fetch [LogEntry] - failed with error: ") + error.description());
        return;
    }
    const auto &entries = std::get<std::vector<std::shared_ptr<LogEntry>>>(expired);
    log(LogLevel::info, QStringLiteral("historyCleanup() - found %1 entries to remove out of %2 total")
                            .arg(entries.size())
                            .arg(std::get<qint64>(total)));
    if (entries.empty())
        return;

    QList<QUrl> files;
    QSet<QString> seen;
    for (const auto &entry : entries) {
        if (const auto url = entry->fileURL(); url && !seen.contains(url->toString())) {
            seen.insert(url->toString());
            files << *url;
        }
        context->deleteObject(*entry);
    }
    ManagedObjectContext *target = context.get();
    context->runAfterNextSave([this, target, files] { removeUnusedRecordings(*target, files, Removal::ifExists); });
    AppHelpers::cdSaveContext(context.get(), QStringLiteral("historyCleanup()"));
}

void MaintenanceManager::removeLogEntry(LogEntry &entry, bool skipSave)
{
    ManagedObjectContext *context = entry.managedObjectContext();
    if (!context) {
        log(LogLevel::error, QStringLiteral("removeLogEntry() - LogEntry has no managedObjectContext, cannot delete"));
        return;
    }
    log(LogLevel::debug, QStringLiteral("removeLogEntry() - removing LogEntry with ID: ") +
                             entry.objectID().uriRepresentation() + QStringLiteral(", message: ") +
                             (entry.message() ? QStringLiteral("<privatized>") : QStringLiteral("nil")));
    if (entry.isDeleted()) {
        log(LogLevel::warning, QStringLiteral("removeLogEntry() - LogEntry is already deleted, skipping"));
        return;
    }
    context->refresh(entry, false);
    if (!entry.managedObjectContext()) {
        log(LogLevel::warning, QStringLiteral("removeLogEntry() - LogEntry is already deleted, skipping"));
        return;
    }

    const auto url = entry.fileURL();
    if (!url)
        log(LogLevel::debug,
            QStringLiteral("removeLogEntry() - no file URL for LogEntry: ") + entry.objectID().uriRepresentation());
    const bool wasStored = !entry.isInserted();
    context->deleteObject(entry);
    log(LogLevel::debug, QStringLiteral("removeLogEntry() - LogEntry deleted from context"));

    if (url) {
        if (wasStored)
            context->runAfterNextSave([this, context, url] { removeUnusedRecordings(*context, {*url}, Removal::single); });
        else
            removeUnusedRecordings(*context, {*url}, Removal::single); // never stored: nothing to commit
    }
    if (!skipSave)
        AppHelpers::cdSaveContext(context, QStringLiteral("removeLogEntry(_:skipSave:)"));
}

void MaintenanceManager::removeFileIfExists(const QUrl &url)
{
    const QString path = url.toLocalFile();
    if (!QFileInfo::exists(path)) {
        log(LogLevel::debug, QStringLiteral("removeFileIfExists() - file does not exist: ") + path);
        return;
    }
    QFile file(path);
    if (file.remove())
        log(LogLevel::debug, QStringLiteral("removeFileIfExists() - file removed: ") + path);
    else
        log(LogLevel::warning, QStringLiteral("removeFileIfExists() - failed to remove file ") + path +
                                   QStringLiteral(": ") + file.errorString());
}

void MaintenanceManager::removeUnusedRecordings(ManagedObjectContext &context, const QList<QUrl> &urls,
                                                Removal removal) const
{
    const QStringList folders = canonicalFolders(recordingsFolders());
    for (const QUrl &url : urls) {
        const auto remove = [&] { removal == Removal::single ? removeFile(url) : removeFileIfExists(url); };
        if (!url.isLocalFile()) {
            log(LogLevel::debug, QStringLiteral("removeUnusedRecordings() - kept ") + url.toString() +
                                     QStringLiteral(": not a local file"));
            continue;
        }
        const QFileInfo info(url.toLocalFile());
        if (!info.exists()) {
            remove(); // logs that it is gone
            continue;
        }
        const QString canonical = info.canonicalFilePath();
        if (std::none_of(folders.begin(), folders.end(), [&](const QString &f) { return canonical.startsWith(f); })) {
            log(LogLevel::info, QStringLiteral("removeUnusedRecordings() - kept ") + info.filePath() +
                                    QStringLiteral(": not in the recordings folder"));
            continue;
        }
        FetchRequest others = LogEntry::fetchRequest();
        others.predicates = {FetchPredicate::equal(QStringLiteral("fileURL"), url)};
        bool inUse = false;
        for (auto *ctx : context.store().contexts()) {
            auto count = ctx->count(others);
            // When in doubt the file stays.
            if (!std::holds_alternative<qint64>(count) || std::get<qint64>(count) > 0) {
                inUse = true;
                break;
            }
        }
        if (inUse) {
            log(LogLevel::info, QStringLiteral("removeUnusedRecordings() - kept ") + info.filePath() +
                                    QStringLiteral(": another history entry still uses it"));
            continue;
        }
        remove();
    }
}
