/*
 * Resolves the recordings folder from the saved "saveRecordingsFolder" setting, falling back to
 * the default folder when the setting gives no usable path, and builds per-day folder and
 * timestamped file paths beneath it. The one-argument newRecordingPaths first records the resolved
 * folder through RecordingFolders, then hands off to the two-argument form, which creates the day
 * folder. unnamedRecordings walks the whole folder tree and returns recording files that are older
 * than a cutoff and absent from a given set.
 */
#include "audio/RecordingPathHelper.h"

#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "core/store/RecordingFolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

QString RecordingPathHelper::recordingsFolderPath()
{
    return recordingsFolderPath(UserDefaults::standard());
}

QString RecordingPathHelper::recordingsFolderPath(const UserDefaults &defaults)
{
    const QString stored = defaults.stringValue(QStringLiteral("saveRecordingsFolder"));
    const QString path = RecordingFolders::folderFromSetting(stored);
    // folderFromSetting signals an unusable setting with an empty path; the stored text is logged
    // as it was read.
    if (path.isEmpty()) {
        LogManager::shared().log(LogLevel::warning,
                                 QStringLiteral("RecordingPathHelper.recordingsFolderPath() - unusable "
                                                "saveRecordingsFolder \"%1\", using the default folder")
                                     .arg(stored));
        return AppConstants::defaultRecordingsPath();
    }
    return path;
}

void RecordingPathHelper::createFolderIfNeeded(const QString &path)
{
    const QFileInfo info(path);
    // Only an existing directory skips mkpath; a mkpath failure is logged but not returned, so the
    // caller only learns of it when writing into the folder fails.
    if (info.exists() && info.isDir())
        return;
    if (!QDir().mkpath(path))
        LogManager::shared().log(
            LogLevel::warning,
            QStringLiteral("RecordingPathHelper.createFolderIfNeeded() - cannot create %1").arg(path));
}

std::pair<QString, QString> RecordingPathHelper::newRecordingPaths(const QDateTime &date)
{
    UserDefaults &defaults = UserDefaults::standard();
    const QString folder = recordingsFolderPath(defaults);
    // Remembered before anything is written there: its recordings stay ours after the user picks
    // another folder.
    RecordingFolders::remember(defaults, folder);
    return newRecordingPaths(date, folder);
}

std::pair<QString, QString> RecordingPathHelper::newRecordingPaths(const QDateTime &date,
                                                                   const QString &recordingsFolder)
{
    // QDate counts in the proleptic Gregorian calendar; asprintf writes ASCII digits in any locale.
    const QDateTime local = date.toLocalTime();
    const QDate day = local.date();
    const QTime time = local.time();
    // Zero padding keeps the parts at a fixed width: month 3 gives "03", and in the stamp below 42
    // milliseconds gives "042".
    const QString dayFolder = QString::asprintf("%04d/%02d/%02d", day.year(), day.month(), day.day());
    const QString folder = recordingsFolder + QLatin1Char('/') + dayFolder;
    createFolderIfNeeded(folder);
    const QString stamp = QString::asprintf("%04d%02d%02d-%02d%02d%02d-%03d", day.year(), day.month(), day.day(),
                                            time.hour(), time.minute(), time.second(), time.msec());
    return {folder, folder + QStringLiteral("/rec_") + stamp + QStringLiteral(".caf")};
}

QStringList RecordingPathHelper::unnamedRecordings(const QString &recordingsFolder, const QSet<QString> &named,
                                                   const QDateTime &before)
{
    QStringList found;
    // Name filters would also keep the iterator out of the day folders; the name is checked here.
    QDirIterator it(recordingsFolder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (!RecordingFolders::isRecordingFileName(info.fileName()))
            continue;
        // Files written at or after the cutoff are skipped, which keeps a recording still being
        // written out of the result.
        if (info.lastModified() >= before)
            continue;
        // Both the path as iterated and its canonical form are checked, so the set matches
        // whichever of the two forms it holds.
        if (named.contains(path) || named.contains(info.canonicalFilePath()))
            continue;
        found << path;
    }
    // For paths built by newRecordingPaths, the zero-padded day folders and stamps make lexical
    // order the same as start-time order.
    found.sort();
    return found;
}
