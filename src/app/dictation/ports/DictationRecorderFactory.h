#pragma once

#include "app/dictation/ports/DictationRecorder.h"

#include <QDateTime>
#include <QString>

#include <memory>

// Makes the recorder of each dictation and names its file.
class DictationRecorderFactory {
public:
    virtual ~DictationRecorderFactory() = default;

    // The file for a recording started at `date` (its dated folder is created).
    virtual QString newRecordingPath(const QDateTime &date) = 0;
    virtual std::unique_ptr<DictationRecorder> makeRecorder(const QString &filePath) = 0;
    // Removes a recording that is not kept (too short).
    virtual void removeRecording(const QString &filePath) = 0;
    enum class FileCheck { recording, missing, outside };
    // Whether the file exists and lies in a recordings folder (any the application has used): only
    // such files are ever sent again, whatever a stored history row names.
    virtual FileCheck checkRecordingFile(const QString &filePath) const = 0;
};
