/*
 * Picks where new recordings go, creates one recorder per file and deletes recordings. It also
 * classifies a path as missing, inside one of the configured recording folders, or outside them.
 */
#include "app/dictation/adapters/RecordingAudioRecorderFactory.h"

#include "app/dictation/adapters/RecordingAudioRecorder.h"

#include "audio/RecordingPathHelper.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "core/store/RecordingFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString RecordingAudioRecorderFactory::newRecordingPath(const QDateTime &date)
{
    // Only the second path of the pair the helper returns is used.
    return RecordingPathHelper::newRecordingPaths(date).second;
}

std::unique_ptr<DictationRecorder> RecordingAudioRecorderFactory::makeRecorder(const QString &filePath)
{
    return std::make_unique<RecordingAudioRecorder>(filePath);
}

void RecordingAudioRecorderFactory::removeRecording(const QString &filePath)
{
    QFile file(filePath);
    // A file that is already gone is not an error; a failed removal is only logged and not
    // reported to the caller.
    if (file.exists() && !file.remove())
        LogManager::shared().log(LogLevel::warning, QStringLiteral("removeRecording() - failed to remove file ") +
                                                        filePath + QStringLiteral(": ") + file.errorString());
}

DictationRecorderFactory::FileCheck RecordingAudioRecorderFactory::checkRecordingFile(const QString &filePath) const
{
    if (!QFileInfo::exists(filePath))
        return FileCheck::missing;
    // The folder list is read from the user defaults on every check, so a changed setting applies
    // at once.
    return isFileInFolders(filePath, RecordingFolders::all(UserDefaults::standard())) ? FileCheck::recording
                                                                                      : FileCheck::outside;
}

bool RecordingAudioRecorderFactory::isFileInFolders(const QString &filePath, const QStringList &folders)
{
    const QFileInfo file(filePath);
    // Relative paths and anything that is not a regular file are rejected before any folder is
    // compared.
    if (!file.isAbsolute() || !file.isFile())
        return false;
    // Canonical paths: neither "../" nor a link may lead out of the folder.
    const QString canonical = file.canonicalFilePath();
    for (const QString &folder : folders) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        // A folder that does not exist has an empty canonical path and is skipped, and so is the
        // root itself. The added slash makes /rec-old/x.wav fail for the folder /rec, while
        // /rec/x.wav passes.
        if (!root.isEmpty() && root != QLatin1String("/") && canonical.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}
