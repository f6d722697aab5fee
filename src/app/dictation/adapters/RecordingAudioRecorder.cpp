/*
 * Wraps the audio subsystem's recorder for one file and sorts its single completion report into
 * the flow's callbacks. The report becomes a write failure after data reached disk, a file that
 * could not be created, a start that failed, or a normal finish.
 */
#include "app/dictation/adapters/RecordingAudioRecorder.h"

#include "audio/RecordingAudio.h"
#include "core/TimeElapsed.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Where the creation failed: the file's folder, or the first of its parents that exists.
QString nearestExistingFolder(const QString &filePath)
{
    // Example: for /a/b/c/x.wav where only /a exists, the loop tries /a/b/c, then /a/b, and
    // returns /a. At the filesystem root the parent equals the folder, and the loop stops there.
    QString folder = QFileInfo(filePath).absolutePath();
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    return QDir::toNativeSeparators(folder);
}
} // namespace

RecordingAudioRecorder::RecordingAudioRecorder(const QString &filePath)
    : m_recorder(std::make_unique<RecordingAudio>(filePath))
{
    // Captures this and reads m_callbacks only when the recorder reports, so setCallbacks may come
    // after construction as long as it comes before completion.
    m_recorder->onRecordingCompletion = [this](const QUrl &url, bool success) {
        const QString path = url.toLocalFile();
        // The recorder reports a start that failed with success false and no file.
        if (!success && m_recorder->writeError() && QFileInfo(path).size() > 0) {
            if (m_callbacks.writeFailed) {
                m_callbacks.writeFailed(path, *m_recorder->writeError());
                // Without a writeFailed handler this case falls through and ends as finished with
                // success false.
                return;
            }
        }
        if (!success && QFileInfo(path).size() <= 0) {
            if (m_recorder->writeError() && m_callbacks.fileNotCreated) {
                m_callbacks.fileNotCreated(nearestExistingFolder(path), *m_recorder->writeError());
                return;
            }
            if (m_callbacks.failed)
                m_callbacks.failed(QStringLiteral("the recorder could not start"));
            return;
        }
        if (m_callbacks.finished)
            m_callbacks.finished(path, success);
    };
}

RecordingAudioRecorder::~RecordingAudioRecorder() = default;

void RecordingAudioRecorder::setCallbacks(Callbacks callbacks)
{
    m_callbacks = std::move(callbacks);
}

void RecordingAudioRecorder::record(const QUuid &requestId)
{
    // The stopwatch is labelled with the upper-case request id and handed to the recorder for its
    // timing.
    const TimeElapsed stopwatch(QStringLiteral("recordingShortcutKeyDown() - requestID: ") +
                                requestId.toString(QUuid::WithoutBraces).toUpper());
    m_recorder->record(requestId, stopwatch);
}

void RecordingAudioRecorder::stop()
{
    m_recorder->stop();
}
