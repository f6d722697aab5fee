#pragma once

#include <QString>
#include <QUuid>

#include <functional>

class RecordingAudio;

// The recorder of one recording. Callbacks arrive on the GUI thread.
class DictationRecorder {
public:
    struct Callbacks {
        // The file is finished (once per recording that started).
        std::function<void(const QString &filePath, bool success)> finished;
        // The recording could not be prepared or started; `finished` never follows.
        std::function<void(const QString &reason)> failed;
        // The file could not be written to the end (a full disk); it keeps what was written and the
        // recording has ended. Instead of `finished`.
        std::function<void(const QString &filePath, const QString &reason)> writeFailed;
        // The recording's file (or its folder) could not be created in `folder`, the nearest folder
        // that exists on its path; nothing was recorded and `finished` never follows.
        std::function<void(const QString &folder, const QString &reason)> fileNotCreated;
    };

    virtual ~DictationRecorder() = default;

    virtual void setCallbacks(Callbacks callbacks) = 0;
    // Returns at once; preparation and recording run elsewhere.
    virtual void record(const QUuid &requestId) = 0;
    // Returns at once; harmless on a recorder that is stopped or never started.
    virtual void stop() = 0;
    // The audio subsystem's recorder behind this one, whose meters the recording overlay reads; none
    // for a recorder without one.
    virtual RecordingAudio *recordingAudio() const { return nullptr; }
};
