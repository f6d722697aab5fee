#pragma once

#include "audio/FilesMenuRecordingMode.h"
#include "files/FilesMenuEnvironment.h"
#include "files/TranscriptReceiver.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class AudioUploadManager;
class ScreenCaptureKitManager;
struct UploadError;

// The Files window's state and work: file intake, the transcription pipeline for files (check,
// upload, streamed transcription into a pane, history entry), recording of the microphone and the
// computer's audio, and the global-cancel reset. The window's widgets (FilesMenuView) only show
// this state and forward the user's actions. GUI thread only.
class FilesMenuViewModel : public QObject {
    Q_OBJECT

public:
    static constexpr auto kSpeakerSeparationKey = "filesMenuViewSpeakerSeparation";
    static constexpr auto kRecordingModeKey = "filesMenuRecordingMode";

    FilesMenuViewModel(AudioUploadManager &uploadManager, FilesMenuEnvironment environment = {},
                       QObject *parent = nullptr);
    ~FilesMenuViewModel() override;

    AudioUploadManager &uploadManager() const { return m_uploadManager; }

    // ---- intake ----
    QString filePath() const { return m_filePath; }
    // Every change runs the submit step; a non-empty path also asks for the Files tab.
    void setFilePath(const QString &path);
    // Return in the path field: the submit step once more for the same text.
    void submitFilePath();
    // The clear button: empties the path and cancels an upload under way (also one still being
    // hashed or waiting for a server).
    void clearFilePath();
    // The importer failed: its description goes to the error row.
    void fileImportFailed(const QString &description);
    // The drop-zone button: the File Transcript pane comes back.
    void openImporter();

    // ---- pipeline ----
    // Answers whether the path may be transcribed; an unsupported extension shows its error.
    bool isFileValidForTranscription(const QString &path);
    // Starts a run for a checked path; returns at once. `onComplete` runs once the run's
    // transcription stage has ended in any way (not when the run ends before it).
    void processFileFromPath(const QString &path, TranscriptReceiver receiver, std::function<void()> onComplete = {});
    // The transcription row's Cancel: the running stream is aborted and its run ends quietly.
    void cancelTranscription();
    // The upload row's Cancel: every run in its upload stage ends with the cancellation error.
    void cancelUpload();

    // ---- recording ----
    FilesMenuRecordingMode recordingMode() const;
    void setRecordingMode(FilesMenuRecordingMode mode);
    bool isRecording() const { return m_isRecording; }
    // The Start/Stop button.
    void startStopRecording();
    // Seconds since the start, updated every second while recording.
    double currentRecordingDuration() const { return m_currentRecordingDuration; }
    // "hh:mm:ss" of a duration.
    static QString formattedDuration(double seconds);
    // A global cancel changed the last cancelled request id.
    void handleGlobalCancel(const std::optional<QUuid> &cancelledId);
    // The main window goes away: a recording stops without handing its files over.
    void handleWindowClosed();
    bool shouldShowScreenCaptureWarning() const { return m_shouldShowScreenCaptureWarning; }
    // The window came on screen: the warning is checked again.
    void appeared();

    // ---- result actions ----
    // Copies a recording into a folder under its own name; never replaces an item already there.
    // "Purr" on success, "Glass" on failure (when sounds are on).
    bool downloadRecording(const QString &sourcePath, const QString &folder);

    // ---- state shown by the window ----
    QString text(TranscriptReceiver receiver) const;
    // The user's own edits of a pane.
    void setText(TranscriptReceiver receiver, const QString &text);
    bool isTranscribing() const { return m_isTranscribing; }
    bool hasUploadTask() const;
    // A run is in its upload stage: its file is hashed, waits for a server or is sent (the upload row).
    bool isUploading() const { return !m_uploadingRuns.isEmpty() || hasUploadTask(); }
    // A run uploads or a transcription runs.
    bool isProcessing() const { return isUploading() || m_isTranscribing; }
    bool fileExistsAtFilePath() const { return m_fileExistsAtFilePath; }
    QString errorMessage() const { return m_errorMessage; }
    std::optional<qint64> errorStatusCode() const { return m_errorStatusCode; }
    bool hasUsedRecordingFeature() const { return m_hasUsedRecordingFeature; }
    QString micRecordingPath() const { return m_micRecordingPath; }
    QString sysRecordingPath() const { return m_sysRecordingPath; }
    std::optional<QUuid> lastLocallyInitiatedRequestID() const { return m_lastLocallyInitiatedRequestID; }
    bool speakerSeparation() const;
    void setSpeakerSeparation(bool on);

signals:
    // Any of the state above changed.
    void stateChanged();
    void textChanged(TranscriptReceiver receiver);
    // isProcessing() changed.
    void processingChanged(bool processing);
    // A non-empty path arrived: the main window shows the Files tab.
    void filesTabRequested();
    // The window asks to come forward (submit step, appearance).
    void activationRequested();

private:
    struct Run;

    void hashingEnded(const std::shared_ptr<Run> &run, const std::optional<QString> &fileHash);
    void startUpload(const std::shared_ptr<Run> &run);
    // Ends the upload stage of every run with the cancellation error, wherever it is.
    void cancelUploadStage();
    void uploadEnded(const std::shared_ptr<Run> &run, const std::optional<QString> &fileId,
                     std::optional<qint64> status, const std::optional<UploadError> &error);
    void startTranscription(const std::shared_ptr<Run> &run);
    void transcriptionProgress(const std::shared_ptr<Run> &run, const QString &progressText);
    void transcriptionEnded(const std::shared_ptr<Run> &run, const std::optional<QString> &text,
                            std::optional<qint64> status, const std::optional<UploadError> &error);
    void endTranscriptionWait(const std::shared_ptr<Run> &run);
    void reportFailure(const QString &message, std::optional<qint64> statusCode, const Run &run,
                       const std::optional<AlertError> &alert);

    void startRecording();
    void stopRecording();
    void handToPipeline(const std::optional<QUrl> &microphone, const std::optional<QUrl> &systemAudio,
                        FilesMenuRecordingMode mode);
    // A finished capture file that holds audio, by its plain path; none otherwise.
    std::optional<QString> usableRecording(const std::optional<QUrl> &url);
    void transcribeSecondRecording(const std::optional<QUrl> &systemAudio);
    void handleCancelOrClose();
    void recordingModeChanged();

    void setError(const QString &message, std::optional<qint64> statusCode);
    void setIsTranscribing(bool transcribing);
    void setFileExists(bool exists);
    void syncProcessingFlag();
    void playEventSound(const QString &name) const;
    void writeHistory(HistoryManagerLogLevel level, const QString &message, const QString &filePath,
                      const QUuid &requestId) const;
    ScreenCaptureKitManager &capture() const;

    AudioUploadManager &m_uploadManager;
    FilesMenuEnvironment m_environment;

    QString m_filePath;
    QString m_editorText;
    QString m_microphoneText;
    QString m_systemText;
    bool m_isTranscribing = false;
    bool m_fileExistsAtFilePath = true;
    QString m_errorMessage;
    std::optional<qint64> m_errorStatusCode;
    std::optional<QUuid> m_lastLocallyInitiatedRequestID;
    std::shared_ptr<Run> m_transcriptionTask;
    // Runs from their start until their upload has ended, in start order.
    QList<std::shared_ptr<Run>> m_uploadingRuns;
    bool m_hasUsedRecordingFeature = false;
    QString m_micRecordingPath;
    QString m_sysRecordingPath;
    bool m_shouldShowScreenCaptureWarning = false;
    bool m_lastProcessing = false;

    bool m_isRecording = false;
    // Counts recordings, so a stop's late answer can tell whether it still belongs to the window.
    quint64 m_recordingGeneration = 0;
    QElapsedTimer m_recordingStartTime;
    double m_currentRecordingDuration = 0;
    QTimer m_recordingTimer;
};
