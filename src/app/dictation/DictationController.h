#pragma once

#include "app/dictation/DictationServices.h"

#include "core/AppActivity.h"
#include "core/ShortcutAction.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// One dictation from the recording callback to the inserted text: start, stop, the recorder's
// file, the upload, the result per action, insertion, cancel and the activity-state transitions.
// Lives on the GUI thread; the transitions and the insertion may be called from any thread.
//
// At most one dictation request runs at a time. Transcribe-last and copy-text run beside it as
// side requests: their end returns the application to idle only when no dictation is running. The
// same holds for the AI runs and the results window: only the request's own run, or the window
// showing its result, ends a dictation. A cancel ends the dictation that was in flight when the user
// chose it and that dictation's own AI run; with none in flight then, the AI runs the AI-processing
// overlay shows. It never reaches a re-transcription.
class DictationController : public QObject {
    Q_OBJECT

public:
    static constexpr float kLowVolumeThreshold = 0.33f;
    static constexpr float kRaisedVolume = 0.66f;
    // A stored time limit below one minute would stop every tap recording at once.
    static constexpr int kMinimumTapTimeoutMinutes = 1;
    static constexpr int kMaximumTapTimeoutMinutes = 24 * 60;

    explicit DictationController(DictationServices services, QObject *parent = nullptr);
    ~DictationController() override;

    AppActivity appStatus() const { return m_appStatus; }
    // The recorder of the current recording (AppDelegate.recordAudio); none without one.
    RecordingAudio *recordAudio() const { return m_recordAudio ? m_recordAudio->recordingAudio() : nullptr; }
    std::optional<qint64> targetPID() const { return m_targetPID; }
    // True between an accepted start and the end of its request.
    bool hasDictationRequest() const { return m_request.has_value(); }
    // Idle with no dictation being accepted: a tap starts a new recording.
    bool acceptsNewRecording() const { return m_appStatus == AppActivity::idle && !m_request; }

    // The recording callback: makes the shortcut the active one, then starts or stops.
    void onRecordingShortcut(bool start, ShortcutAction action, const std::optional<QString> &itemId,
                             const std::optional<DictationShortcut> &shortcut);
    void recordingShortcutKeyDown();
    void recordingShortcutKeyUp();

    // The time limit of a tap-started recording.
    void startRecordingDurationTimer(int minutes);
    void stopRecordingDurationTimer(const QString &caller, const QString &reason);
    void recordingShortcutKeyUpByTimer();
    bool recordingDurationTimerActive() const { return m_recordingDurationTimer.isActive(); }
    std::chrono::milliseconds recordingDurationTimerInterval() const;
    static int effectiveTapTimeoutMinutes(int storedMinutes);

    // The three transitions; any thread.
    void setupMenuWithRecording(AppActivity activity);
    void setupMenuWithTranslation();
    void setupMenuWithMainMenu();
    // The return to idle when an AI run (`runId`) or the AI results window (none) is done; any thread.
    // It leaves the state of a dictation in flight that it did not cause: only the request's own run, or
    // the window showing the request's result, ends it.
    void returnToIdleAfter(const std::optional<QUuid> &runId);

    // The insertion of a finished text that arrives from outside the flow (the AI executor, the
    // continuous speech mode); any thread. The completion gets whether the text was not empty.
    // `runId` names the AI run the text comes from: the run of a request goes to that request's target
    // and is dropped after its cancel; a run the flow did not start goes to the front application.
    void performPastingOnMainThread(const QString &text, std::function<void(bool)> completion = {},
                                    const std::optional<QUuid> &runId = std::nullopt);

    void cancelRecordingAndProcessing();
    // The cancel of what is in flight now, to run now or later: a menu that returns to idle before its
    // queued cancel runs must not change what that cancel ends. Nothing of the dictation it names is
    // inserted from this call on.
    std::function<void()> takeCancel();
    // Quitting: a recording still running is cancelled and its file finished; `ready` runs (once) when
    // no recorder is left, at once when there is none.
    void prepareToQuit(std::function<void()> ready);

    // Continuous voice to text on and off.
    void keyDownContinuousVoiceToText();

    // Inserts a side request's text (transcribe-last); returns to idle only when no dictation runs.
    void pasteForSideRequest(const QString &text, const QUuid &id);
    // An AI run the flow starts (copy-text): a cancel with no dictation in flight names it to the AI
    // executor until it delivers.
    QUuid beginAIRun();
    void endAIRun(const QUuid &id) { m_aiRuns.remove(id); }

    // Test hooks: shorter minutes and a shorter wait for a recorder that never reports.
    void setMinuteLength(std::chrono::milliseconds length) { m_minuteLength = length; }
    void setRecorderFinishTimeout(std::chrono::milliseconds timeout) { m_recorderFinishTimeout = timeout; }

signals:
    void appStatusChanged(AppActivity status);

private:
    enum class Stage {
        accepting,          // accepted, recorder not yet started
        recording,          // the recorder runs
        stopping,           // stopped, waiting for the file
        uploading,          // handed to the transcription upload
        runningAI,          // the AI executor runs the shortcut's item
        awaitingCompletion, // the server is to send the AI completion
        showingResults,     // the AI results window is open
    };
    struct Request {
        QUuid id;
        Stage stage = Stage::accepting;
        bool stopRequested = false;
        std::optional<DictationShortcut> shortcut;
        std::chrono::milliseconds startTime{0};
    };
    struct UploadContext {
        QUuid requestId;
        QString filePath;
        ShortcutAction action;
        QString itemId;
    };

    // What a cancel stands for, taken when the user chose it.
    struct CancelTarget {
        std::optional<QUuid> request;   // the dictation request in flight, if any
        std::optional<QUuid> initiated; // the last dictation started
        bool continuousSpeech = false;
        bool dictation() const { return request || continuousSpeech; }
    };

    bool isCurrent(const QUuid &id) const { return m_request && m_request->id == id; }
    bool isCancelled(const QUuid &id) const;
    CancelTarget takeCancelTarget();
    void cancel(const CancelTarget &target);
    // Remembers when the current request's recorder was told to stop: the end of its recording.
    void noteRecordingStopped();
    void setStage(const QUuid &id, Stage stage);
    void setAppStatus(AppActivity status);
    void onGuiThread(std::function<void()> work);

    void beginRecordingRequest(const QUuid &id);
    void prepareMicrophoneAndStart(const QUuid &id);
    bool startRecording(const QUuid &id);
    void failStart(const QUuid &id, ODLLocalizedError error, bool showNeverShowAgain);
    void stopRecordingAndTranscribe();
    void onRecorderFinishTimeout();

    void handleRecordingFinished(const QUuid &id, const QString &filePath, bool success,
                                 std::chrono::milliseconds startTime);
    void handleRecorderFailed(const QUuid &id, const QString &reason);
    void handleRecordingFileNotCreated(const QUuid &id, const QString &folder, const QString &reason);
    void endFailedStart(const QUuid &id, const QString &reason, const DictationError &error);
    void handleRecordingWriteFailed(const QUuid &id, const QString &filePath, const QString &reason);
    void notifyIfQuitReady();
    // Tells a waiting quit when the handler that made it ready returns.
    struct QuitCheck {
        DictationController &controller;
        ~QuitCheck() { controller.notifyIfQuitReady(); }
    };
    void resolveActionAndHandOff(const QUuid &id, const QString &filePath, bool success);
    void handleRecordingCompletion(const QString &filePath, bool success, const QUuid &id, ShortcutAction action,
                                   const std::optional<QString> &itemId);

    void handleTranscriptionResult(const UploadContext &context, const std::optional<QVariantMap> &result,
                                   std::optional<qint64> statusCode, const std::optional<DictationError> &error);
    void handleUploadFinished(const UploadContext &context);
    void processTranscriptWithAI(const UploadContext &context, const QString &transcript);
    void deliverCompletion(const UploadContext &context, const QString &completion);
    void reportUnusableResult(const QString &filePath, const QUuid &id, std::optional<qint64> statusCode);
    void reportFailure(const QUuid &id, const std::optional<QString> &filePath, const DictationError &error);

    // Inserts the text for a request (nothing for a cancelled one), then ends the request.
    void performPasting(const QString &text, const std::optional<QUuid> &requestId,
                        const std::function<void(bool)> &completion = {});
    void deliverToTarget(const QString &text, std::optional<qint64> targetPid, const std::optional<QUuid> &requestId);
    // Ends a request: the return to idle, unless another dictation now runs.
    void finishRequest(const std::optional<QUuid> &id);
    void returnToIdle();

    void applyRecording(AppActivity activity);
    void applyProcessing();
    void applyIdle();
    void logRecordingDurationTimerStopped(const QString &caller, const QString &reason);

    DictationServices m_services;
    AppActivity m_appStatus = AppActivity::idle;
    std::optional<qint64> m_targetPID;
    std::optional<Request> m_request;
    // The current recorder, and every recorder that has not reported yet (a cancelled one may still).
    std::shared_ptr<DictationRecorder> m_recordAudio;
    std::map<QUuid, std::shared_ptr<DictationRecorder>> m_pendingRecorders;
    QTimer m_recordingDurationTimer;
    QTimer m_recorderFinishTimer;
    std::chrono::milliseconds m_minuteLength{60'000};
    std::chrono::milliseconds m_recorderFinishTimeout{15'000};
    QSet<QUuid> m_cancelledRequests;
    QSet<QUuid> m_abandonedRequests;
    std::map<QUuid, std::chrono::milliseconds> m_recordingStopTimes;
    std::function<void()> m_quitReady;
    // The AI runs this flow started that have not pasted yet.
    QSet<QUuid> m_aiRuns;
};
