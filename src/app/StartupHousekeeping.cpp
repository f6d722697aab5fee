#include "app/StartupHousekeeping.h"

#include "audio/RecordingPathHelper.h"
#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/PrivateFiles.h"
#include "core/store/LogEntry.h"
#include "core/store/ManagedObjectContext.h"
#include "core/store/PersistenceController.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QThreadPool>
#include <QUrl>

namespace StartupHousekeeping {

namespace {
constexpr int kListedOrphans = 10;

void log(LogLevel level, const QString &text)
{
    LogManager::shared().log(level, QStringLiteral("StartupHousekeeping - ") + text);
}
} // namespace

void run(const Folders &folders, const QSet<QString> &namedInHistory, const QDateTime &sessionStart)
{
    auto report = [](int changed, const QString &folder) {
        if (changed > 0)
            log(LogLevel::info,
                QStringLiteral("made %1 file(s) and folder(s) under %2 private").arg(changed).arg(folder));
    };
    if (!folders.appData.isEmpty())
        report(PrivateFiles::tighten(folders.appData), folders.appData);
    for (const QString &recordings : folders.recordings) {
        if (recordings.isEmpty() || !QFileInfo(recordings).isDir())
            continue;
        // A recordings folder may be one the user chose (even a shared one), whose date-named folders
        // may be the user's own: there only our recordings change (the recorder makes the folders it
        // creates private itself). In our own default folder the day folders and the folder change too.
        static const QRegularExpression dayFolder(QStringLiteral("^\\d{4}(/\\d{2}(/\\d{2})?)?$"));
        static const QRegularExpression recording(QStringLiteral("^\\d{4}/\\d{2}/\\d{2}/rec_[^/]*\\.caf$"));
        const bool ownFolder = recordings == AppConstants::defaultRecordingsPath();
        report(PrivateFiles::tighten(
                   recordings, ownFolder,
                   [ownFolder](const QString &path, bool isFolder) {
                       return isFolder ? ownFolder && dayFolder.match(path).hasMatch()
                                       : recording.match(path).hasMatch();
                   },
                   [](const QString &path) { return dayFolder.match(path).hasMatch(); }),
               recordings);
        const QStringList orphans = RecordingPathHelper::unnamedRecordings(recordings, namedInHistory, sessionStart);
        if (orphans.isEmpty())
            continue;
        log(LogLevel::warning, QStringLiteral("%1 recording(s) under %2 are not in the history (left by a run that "
                                              "ended while recording; kept, not uploaded): %3")
                                   .arg(orphans.size())
                                   .arg(recordings, orphans.mid(0, kListedOrphans).join(QStringLiteral(", "))));
    }
}

void start(const Folders &folders, const QDateTime &sessionStart)
{
    QSet<QString> named;
    auto fetched = PersistenceController::shared().viewContext().fetch<LogEntry>(LogEntry::fetchRequest());
    if (const auto *rows = std::get_if<std::vector<std::shared_ptr<LogEntry>>>(&fetched)) {
        for (const auto &row : *rows) {
            if (const auto url = row->fileURL(); url && url->isLocalFile())
                named.insert(url->toLocalFile());
        }
    } else {
        // Without the history every recording would look forgotten; say nothing about them.
        log(LogLevel::error, QStringLiteral("cannot read the history: ") + std::get<StoreError>(fetched).description());
        QThreadPool::globalInstance()->start([folders] {
            run(folders, {}, QDateTime::fromSecsSinceEpoch(0)); // the rights only: nothing is older
        });
        return;
    }
    QThreadPool::globalInstance()->start([folders, named, sessionStart] { run(folders, named, sessionStart); });
}

} // namespace StartupHousekeeping
