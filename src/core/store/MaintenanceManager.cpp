/*
 * Implements history clean-up and single-entry removal over the shared persistence layer.
 * historyCleanup() counts and batch-deletes expired LogEntry rows on a new background context and
 * collects their fileURL values from the delete. removeLogEntry() deletes one entry and, when its
 * row was stored, defers its file until the next save. Both end in removeUnusedRecordings(), which
 * keeps only local files inside the canonical recordings folders that bear a recorder's file name.
 * It then asks the store, and every context's pending inserts and updates, which of these are
 * still referenced, and removes the rest.
 */
#include "core/store/MaintenanceManager.h"

#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "core/store/CdSaveContext.h"
#include "core/store/LogEntry.h"
#include "core/store/PersistenceController.h"
#include "core/store/RecordingFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {
// Key of the retention setting in UserDefaults, read and written only through
// historyRetentionDays() and setHistoryRetentionDays().
const QString kRetentionKey = QStringLiteral("historyRetentionDays");

// Shorthand for LogManager::shared().log, used by every message in this file.
void log(LogLevel level, const QString &text)
{
    LogManager::shared().log(level, text);
}

// The single removal's texts.
void removeFileAt(const QString &path)
{
    // A missing file is a warning here, unlike in removeFileIfExistsAt where it is only debug;
    // success is not logged at all.
    if (!QFileInfo::exists(path)) {
        log(LogLevel::warning, QStringLiteral("removeFile() - file does not exist, skipping: ") + path);
        return;
    }
    QFile file(path);
    if (!file.remove())
        log(LogLevel::error, QStringLiteral("removeFile() - file ") + QUrl::fromLocalFile(path).toString() +
                                 QStringLiteral(" not removed, failed with error: ") + file.errorString());
}

// The clean-up's texts.
void removeFileIfExistsAt(const QString &path)
{
    // Missing and removed files are both logged at debug level; only a failed remove reaches
    // warning.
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

QString storedForm(const QUrl &url)
{
    // Fully encoded text of a URL, the form passed to removeUnusedRecordings and from there
    // compared with the fileURL values the store reports in use.
    return url.toString(QUrl::FullyEncoded);
}

// The local path of a stored file URL; empty for anything but a local file.
QString localPathOf(const QString &storedURL)
{
    // Our own URLs are "file:///" and a percent-encoded absolute path: decode those directly.
    if (storedURL.startsWith(QLatin1String("file:///")) && !storedURL.contains(QLatin1Char('?')) &&
        !storedURL.contains(QLatin1Char('#')))
        return QUrl::fromPercentEncoding(QStringView(storedURL).mid(7).toUtf8());
    const QUrl url(storedURL);
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

QStringList canonicalFolders(const QStringList &folders)
{
    QStringList canonical;
    for (const auto &folder : folders) {
        // canonicalFilePath() is empty for a folder that does not exist, so such folders are
        // dropped; the trailing '/' keeps the prefix test from matching a sibling, e.g. "/x/rec/"
        // does not match "/x/records/".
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
    // The comma expression makes the first call run historyCleanup() before returning the manager;
    // static initialization runs it only once, so later calls skip it.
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
    // A missing key or a value that does not convert to an int falls back to 365; a stored 0 or
    // negative number is returned as is and makes historyCleanup() do nothing.
    return stored.isValid() && ok ? days : kDefaultHistoryRetentionDays;
}

void MaintenanceManager::setHistoryRetentionDays(int days)
{
    m_defaults.setValue(kRetentionKey, days);
}

QStringList MaintenanceManager::recordingsFolders() const
{
    return RecordingFolders::all(m_defaults);
}

void MaintenanceManager::historyCleanup()
{
    const int days = historyRetentionDays();
    // Any value below 1 means keep forever, e.g. 0 or -3; no context is made and nothing is
    // counted.
    if (days < 1) {
        log(LogLevel::warning, QStringLiteral("historyCleanup() - historyRetentionDays set to 0 (keep forever), "
                                              "skipping"));
        return;
    }
    // The counts and the batch delete run on a fresh background context rather than on the view
    // context.
    auto context = m_persistence.newBackgroundContext();

    // Local calendar days, so a retention of one day means the same wall-clock time yesterday.
    const QDateTime expiry = QDateTime::currentDateTime().addDays(-days);
    // addDays gives an invalid date when the result is out of range; nothing is deleted then.
    if (!expiry.isValid()) {
        log(LogLevel::warning, QStringLiteral("historyCleanup() - could not create expiry date, skipping"));
        return;
    }
    // The store selects by the indexed timestamp and deletes in one statement, so a long history
    // costs no objects in memory; an entry without a timestamp never matches and stays.
    FetchRequest expired = LogEntry::fetchRequest();
    expired.predicates = {FetchPredicate::less(QStringLiteral("timestamp"), expiry)};
    // Both counts feed the log line; the selected count also decides whether the delete runs at
    // all.
    auto selected = context->count(expired);
    auto total = context->count(LogEntry::fetchRequest());
    if (std::holds_alternative<StoreError>(selected) || std::holds_alternative<StoreError>(total)) {
        // If both counts failed, the error of the expired-entry count is the one reported.
        const StoreError error =
            std::holds_alternative<StoreError>(selected) ? std::get<StoreError>(selected) : std::get<StoreError>(total);
        log(LogLevel::error, QStringLiteral("historyCleanup() - could not fetch [LogEntry] - failed with error: ") +
                                 error.description());
        return;
    }
    log(LogLevel::info, QStringLiteral("historyCleanup() - found %1 entries to remove out of %2 total")
                            .arg(std::get<qint64>(selected))
                            .arg(std::get<qint64>(total)));
    // Nothing expired: no delete statement and no file work.
    if (std::get<qint64>(selected) == 0)
        return;

    // The delete hands back the fileURL column of each removed row, so the files are found without
    // loading the entries.
    auto deleted = context->executeBatchDelete(expired, QStringLiteral("fileURL"));
    // If the rows could not be deleted, no file is touched, so every remaining entry keeps its
    // recording.
    if (auto *error = std::get_if<StoreError>(&deleted)) {
        log(LogLevel::error, QStringLiteral("historyCleanup() - could not delete the expired entries, no file was "
                                            "removed: ") +
                                 error->description());
        return;
    }
    // Only now that the rows are gone do their recordings go.
    QStringList files;
    QSet<QString> seen;
    for (const QString &url : std::get<BatchDeleteResult>(deleted).returnedValues) {
        // Rows without a URL give empty strings and are skipped; several rows naming one recording
        // yield it once, in first-seen order.
        if (!url.isEmpty() && !seen.contains(url)) {
            seen.insert(url);
            files << url;
        }
    }
    // ifExists: a file that is already gone is only logged at debug level.
    removeUnusedRecordings(*context, files, Removal::ifExists);
}

void MaintenanceManager::removeLogEntry(LogEntry &entry, bool skipSave)
{
    ManagedObjectContext *context = entry.managedObjectContext();
    // An entry without a context cannot be deleted or saved, so it is left as is.
    if (!context) {
        log(LogLevel::error, QStringLiteral("removeLogEntry() - LogEntry has no managedObjectContext, cannot delete"));
        return;
    }
    log(LogLevel::debug, QStringLiteral("removeLogEntry() - removing LogEntry with ID: ") +
                             entry.objectID().uriRepresentation() + QStringLiteral(", message: ") +
                             (entry.message() ? QStringLiteral("<privatized>") : QStringLiteral("nil")));
    // Guards against deleting twice, e.g. when a caller removes the same entry again before
    // saving.
    if (entry.isDeleted()) {
        log(LogLevel::warning, QStringLiteral("removeLogEntry() - LogEntry is already deleted, skipping"));
        return;
    }
    // The entry is refreshed before the delete; if it has no context afterwards, it is treated as
    // already deleted, as the log says.
    context->refresh(entry, false);
    if (!entry.managedObjectContext()) {
        log(LogLevel::warning, QStringLiteral("removeLogEntry() - LogEntry is already deleted, skipping"));
        return;
    }

    // Both the URL and the stored state are captured before deleteObject.
    const auto url = entry.fileURL();
    if (!url)
        log(LogLevel::debug,
            QStringLiteral("removeLogEntry() - no file URL for LogEntry: ") + entry.objectID().uriRepresentation());
    // An entry inserted but never saved has no row for a commit to remove, so its file can go at
    // once; a stored one must wait for the save.
    const bool wasStored = !entry.isInserted();
    context->deleteObject(entry);
    log(LogLevel::debug, QStringLiteral("removeLogEntry() - LogEntry deleted from context"));

    if (url) {
        if (wasStored)
            context->runAfterNextSave([this, context, file = storedForm(*url)] {
                removeUnusedRecordings(*context, {file}, Removal::single);
            });
        else
            removeUnusedRecordings(*context, {storedForm(*url)}, Removal::single); // never stored: nothing to commit
    }
    // With skipSave, the deferred file removal waits for whatever save the caller makes later.
    if (!skipSave)
        AppHelpers::cdSaveContext(context, QStringLiteral("removeLogEntry(_:skipSave:)"));
}

void MaintenanceManager::removeFileIfExists(const QUrl &url)
{
    // toLocalFile() is empty for a non-file URL, so such a URL only logs that no file exists.
    removeFileIfExistsAt(url.toLocalFile());
}

void MaintenanceManager::removeUnusedRecordings(ManagedObjectContext &context, const QStringList &storedURLs,
                                                Removal removal) const
{
    // The folders are resolved once per call; a folder that does not exist matches nothing.
    const QStringList folders = canonicalFolders(recordingsFolders());
    QHash<QString, QString> canonicalDirectories; // recordings share a few day folders
    QStringList candidates;
    QStringList candidatePaths;
    for (const QString &stored : storedURLs) {
        const QString path = localPathOf(stored);
        // Picks the helper by removal kind; here it serves only files already gone, while existing
        // candidates are removed in the last loop.
        const auto remove = [&] { removal == Removal::single ? removeFileAt(path) : removeFileIfExistsAt(path); };
        // An empty path means a non-local or unparsable URL; such files are never removed.
        if (path.isEmpty()) {
            log(LogLevel::debug,
                QStringLiteral("removeUnusedRecordings() - kept ") + stored + QStringLiteral(": not a local file"));
            continue;
        }
        const QFileInfo info(path);
        // A file that is already gone needs no use check; the helper only logs it.
        if (!info.exists()) {
            remove(); // logs that it is gone
            continue;
        }
        // The folder decides; a link inside the recordings folder is removed as a link, its target stays.
        const QString directory = info.absolutePath();
        auto known = canonicalDirectories.find(directory);
        if (known == canonicalDirectories.end())
            known = canonicalDirectories.insert(directory, QFileInfo(directory).canonicalFilePath() + QLatin1Char('/'));
        if (std::none_of(folders.begin(), folders.end(), [&](const QString &f) { return known->startsWith(f); })) {
            log(LogLevel::info, QStringLiteral("removeUnusedRecordings() - kept ") + path +
                                    QStringLiteral(": not in the recordings folder"));
            continue;
        }
        // Only files our recorders named: a file the user picked for the Files window stays, wherever it lies.
        if (!RecordingFolders::isRecordingFileName(info.fileName())) {
            log(LogLevel::info, QStringLiteral("removeUnusedRecordings() - kept ") + path +
                                    QStringLiteral(": not a recording of ours"));
            continue;
        }
        // The URL text and the path are appended together, so index i names the same file in both
        // lists.
        candidates << stored;
        candidatePaths << path;
    }
    // Nothing passed the filters, so the store is not queried.
    if (candidates.isEmpty())
        return;

    // Still named by a stored entry, or by an unsaved one of any context on this store?
    const auto &entity = LogEntry::entityDescription();
    // Asks the store which of the candidate texts a saved LogEntry row still has as its fileURL.
    auto stored = context.store().valuesInUse(entity, QStringLiteral("fileURL"), candidates);
    // If the use check fails, every candidate is kept; files are removed only when they are known
    // to be unused.
    if (auto *error = std::get_if<StoreError>(&stored)) {
        log(LogLevel::warning, QStringLiteral("removeUnusedRecordings() - kept %1 recording(s), could not check their "
                                              "use: ")
                                       .arg(candidates.size()) +
                                   error->description());
        return;
    }
    QSet<QString> inUse = std::get<QSet<QString>>(stored);
    // Unsaved inserts and updates of every context on the same store count too, so an entry not
    // yet saved still protects its file; objects already marked deleted do not.
    for (auto *ctx : context.store().contexts()) {
        for (const auto &list : {ctx->insertedObjects(), ctx->updatedObjects()}) {
            for (const auto &object : list) {
                if (&object->entity() == &entity && !object->isDeleted())
                    inUse.insert(object->value(LogEntry::kFileURL).toString());
            }
        }
    }
    // Each candidate found in no entry is removed with the helper that matches the removal kind.
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (inUse.contains(candidates[i])) {
            log(LogLevel::info, QStringLiteral("removeUnusedRecordings() - kept ") + candidatePaths[i] +
                                    QStringLiteral(": another history entry still uses it"));
            continue;
        }
        removal == Removal::single ? removeFileAt(candidatePaths[i]) : removeFileIfExistsAt(candidatePaths[i]);
    }
}
