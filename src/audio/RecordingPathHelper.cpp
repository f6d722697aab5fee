#include "audio/RecordingPathHelper.h"

#include "audio/media/RecordingFormat.h"
#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QUrl>

QString RecordingPathHelper::recordingsFolderPath()
{
    return recordingsFolderPath(UserDefaults::standard());
}

QString RecordingPathHelper::recordingsFolderPath(const UserDefaults &defaults)
{
    const QString stored = defaults.stringValue(QStringLiteral("saveRecordingsFolder"));
    const QUrl url(stored);
    QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    if (path.isEmpty() && QDir::isAbsolutePath(stored))
        path = stored; // a plain path written by hand
    path = QDir::cleanPath(path);
    if (path.isEmpty() || path == QLatin1String(".") || !QDir::isAbsolutePath(path) || QDir(path).isRoot()) {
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
    if (info.exists() && info.isDir())
        return;
    if (!QDir().mkpath(path))
        LogManager::shared().log(
            LogLevel::warning,
            QStringLiteral("RecordingPathHelper.createFolderIfNeeded() - cannot create %1").arg(path));
}

std::pair<QString, QString> RecordingPathHelper::newRecordingPaths(const QDateTime &date)
{
    return newRecordingPaths(date, recordingsFolderPath());
}

std::pair<QString, QString> RecordingPathHelper::newRecordingPaths(const QDateTime &date,
                                                                   const QString &recordingsFolder)
{
    // QDate counts in the proleptic Gregorian calendar; asprintf writes ASCII digits in any locale.
    const QDateTime local = date.toLocalTime();
    const QDate day = local.date();
    const QTime time = local.time();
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
    const QLatin1String extension(RecordingFormat::kFileExtension);
    // Name filters would also keep the iterator out of the day folders; the name is checked here.
    QDirIterator it(recordingsFolder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.fileName().startsWith(QLatin1String("rec_")) || !info.fileName().endsWith(extension))
            continue;
        if (info.lastModified() >= before)
            continue;
        if (named.contains(path) || named.contains(info.canonicalFilePath()))
            continue;
        found << path;
    }
    found.sort();
    return found;
}
