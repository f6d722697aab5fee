#include "app/dictation/adapters/RecordingAudioRecorderFactory.h"

#include "app/dictation/adapters/RecordingAudioRecorder.h"

#include "audio/RecordingPathHelper.h"
#include "core/LogManager.h"

#include <QFile>

QString RecordingAudioRecorderFactory::newRecordingPath(const QDateTime &date)
{
    return RecordingPathHelper::newRecordingPaths(date).second;
}

std::unique_ptr<DictationRecorder> RecordingAudioRecorderFactory::makeRecorder(const QString &filePath)
{
    return std::make_unique<RecordingAudioRecorder>(filePath);
}

void RecordingAudioRecorderFactory::removeRecording(const QString &filePath)
{
    QFile file(filePath);
    if (file.exists() && !file.remove())
        LogManager::shared().log(LogLevel::warning, QStringLiteral("removeRecording() - failed to remove file ") +
                                                        filePath + QStringLiteral(": ") + file.errorString());
}
