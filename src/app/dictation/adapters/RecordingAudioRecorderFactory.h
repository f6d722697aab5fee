#pragma once

#include "app/dictation/ports/DictationRecorderFactory.h"

// Recorders of the audio subsystem, in dated folders under the recordings folder.
class RecordingAudioRecorderFactory : public DictationRecorderFactory {
public:
    QString newRecordingPath(const QDateTime &date) override;
    std::unique_ptr<DictationRecorder> makeRecorder(const QString &filePath) override;
    void removeRecording(const QString &filePath) override;
    FileCheck checkRecordingFile(const QString &filePath) const override;

    // The check itself: `filePath`, with links resolved, is a file inside one of `folders`.
    static bool isFileInFolders(const QString &filePath, const QStringList &folders);
};
