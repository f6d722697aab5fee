/*
 * Drives one dictation from key press to text insertion. A single optional Request moves through
 * stages (accepting, recording, stopping, uploading, runningAI, awaitingCompletion,
 * showingResults), while m_appStatus, emitted through appStatusChanged, reflects what the menu and
 * overlays show. Key down checks readiness, network and the microphone, then starts a recorder
 * whose callbacks come back tagged with the request id. The finished file is uploaded, and the
 * reply is pasted, handed to an AI item or opened in a results window. Every asynchronous answer
 * checks isCurrent and isCancelled by id, so late answers for an earlier or cancelled dictation
 * leave the current one alone.
 */
#include "app/dictation/DictationController.h"

#include "app/dictation/TranscriptText.h"

#include "core/Localization.h"
#include "core/LogManager.h"

#include <QDateTime>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <utility>

namespace {

void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}

// The id as upper-case text without braces, the form every log line uses for a request id.
QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString optionalText(const std::optional<QString> &text)
{
    // Formats the value the way the log shows an optional: the text wrapped in Optional("…"), or
    // nil.
    return text ? QStringLiteral("Optional(\"") + *text + QStringLiteral("\")") : QStringLiteral("nil");
}

QString nowText()
{
    // The time is taken in UTC, so the fixed +0000 suffix is always correct.
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
}

// A reply value counts only when it is a text.
std::optional<QString> textValue(const std::optional<QVariantMap> &result, const QString &key)
{
    if (!result)
        return std::nullopt;
    const auto it = result->constFind(key);
    // A key that holds a number or another non-string variant counts as missing; for example, a
    // reply of {"text": 5} has no text.
    if (it == result->constEnd() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

// The image and sound names are passed unchanged to the status image and sound services.
const QString kIdleImage = QStringLiteral("micro_status");
const QString kRecordingImage = QStringLiteral("rec_status");
const QString kProcessingImage = QStringLiteral("raspozn_status");
const QString kRefusedSound = QStringLiteral("Basso");

} // namespace

DictationController::DictationController(DictationServices services, QObject *parent)
    : QObject(parent), m_services(services)
{
    // Both timers are single-shot. The duration timer fires once to stop a tap recording; the
    // finish timer fires once to give up on a recorder that never reports its file.
    m_recordingDurationTimer.setSingleShot(true);
    connect(&m_recordingDurationTimer, &QTimer::timeout, this, &DictationController::recordingShortcutKeyUpByTimer);
    m_recorderFinishTimer.setSingleShot(true);
    connect(&m_recorderFinishTimer, &QTimer::timeout, this, &DictationController::onRecorderFinishTimeout);
}

DictationController::~DictationController() = default;

void DictationController::setAppStatus(AppActivity status)
{
    // Emits only on a real change, so setting the same status twice does not refresh the delegate
    // again.
    if (m_appStatus == status)
        return;
    m_appStatus = status;
    emit appStatusChanged(status);
}

void DictationController::setStage(const QUuid &id, Stage stage)
{
    // A stage change for a request that is no longer current is dropped.
    if (isCurrent(id))
        m_request->stage = stage;
}

void DictationController::onGuiThread(std::function<void()> work)
{
    // Runs inline on this object's thread; otherwise the work is queued to that thread, runs
    // later, and is dropped if this object is destroyed first.
    if (QThread::currentThread() == thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

// MARK: - Start

void DictationController::onRecordingShortcut(bool start, ShortcutAction, const std::optional<QString> &,
                                              const std::optional<DictationShortcut> &shortcut)
{
    // The active shortcut is stored on key down and on key up alike, so the key-up value is the
    // one resolveActionAndHandOff reads later.
    m_services.appState.setCurrentlyActiveUserShortcut(shortcut);
    if (start)
        recordingShortcutKeyDown();
    else
        recordingShortcutKeyUp();
}

void DictationController::recordingShortcutKeyDown()
{
    // While the overlay panels are not ready, the press is ignored without a sound and no request
    // is made.
    if (!m_services.overlays.panelsReady()) {
        log(LogLevel::warning,
            QStringLiteral(
                "recordingShortcutKeyDown() - overlayScreenController not initialized, app still launching"));
        return;
    }
    // A request still being accepted counts as busy: two starts must never make two recorders.
    if (m_appStatus != AppActivity::idle || m_request) {
        log(LogLevel::warning, QStringLiteral("recordingShortcutKeyDown() - app not idle (.") + rawValue(m_appStatus) +
                                   QStringLiteral("), skipping!"));
        if (m_services.settings.soundEnabled())
            m_services.sounds.play(kRefusedSound);
        return;
    }
    beginRecordingRequest(QUuid::createUuid());
}

void DictationController::beginRecordingRequest(const QUuid &id)
{
    // The request exists before any check runs, so a second key down arriving during the checks
    // sees m_request and is refused. The shortcut is copied into it so that a later clear of the
    // active shortcut cannot lose it.
    m_request = Request{id, Stage::accepting, false, m_services.appState.currentlyActiveUserShortcut(), {}};
    // The same id becomes the globally initiated one; takeCancelTarget reads it back as the
    // cancel's initiated id.
    m_services.appState.setLastGloballyInitiatedRequestID(id);

    if (!m_services.appState.internetAvailable()) {
        log(LogLevel::error, QStringLiteral("recordingShortcutKeyDown() - requestID: ") + idText(id) +
                                 QStringLiteral(" - error: networkError"));
        m_services.alerts.showErrorDialog(DictationError::localized(ODLLocalizedError::networkError), std::nullopt,
                                          true, false);
        // finishRequest drops the request just made and returns to idle, so the next key down is
        // accepted.
        finishRequest(id);
        return;
    }

    // The target is taken at key down: the text is later delivered to this process even if the
    // user has switched applications meanwhile.
    m_targetPID = m_services.frontmost.frontmostProcessId();
    QPointer<DictationController> self(this);
    // Preparing the microphone is deferred to a later pass of the event loop, so the key-down
    // handler returns first. A key up that arrives in between finds the stage accepting and only
    // sets stopRequested.
    QTimer::singleShot(0, this, [self, id] {
        if (self)
            self->prepareMicrophoneAndStart(id);
    });
}

void DictationController::failStart(const QUuid &id, ODLLocalizedError error, bool showNeverShowAgain)
{
    // The request is ended before the dialog, so the app is already idle when the error is shown.
    finishRequest(id);
    m_services.alerts.showErrorDialog(DictationError::localized(error), std::nullopt, true, showNeverShowAgain);
}

void DictationController::prepareMicrophoneAndStart(const QUuid &id)
{
    // While the call was queued, the request may have been cancelled, ended or replaced; in that
    // case nothing is started.
    if (!isCurrent(id) || m_request->stage != Stage::accepting) {
        log(LogLevel::info, QStringLiteral("recordingShortcutKeyDown() - requestID: ") + idText(id) +
                                QStringLiteral(" - request ended before the microphone was prepared"));
        return;
    }
    log(LogLevel::info, QStringLiteral("recordingShortcutKeyDown() - requestid: ") + idText(id) +
                            QStringLiteral(" - start selecting Mic selectOptimalInputDevice"));

    auto &microphone = m_services.microphone;
    const std::optional<MicDevice> device = microphone.selectOptimalInputDevice();
    if (!device) {
        // Safe even though no tap timer may be running: stopRecordingDurationTimer does nothing
        // for an inactive timer.
        stopRecordingDurationTimer(QStringLiteral("recordingShortcutKeyDown - requestID: ") + idText(id),
                                   QStringLiteral("got no mic, show error"));
        log(LogLevel::error, errorDescription(ODLLocalizedError::noMicrophonesFoundError));
        failStart(id, ODLLocalizedError::noMicrophonesFoundError, false);
        return;
    }

    // A muted microphone is unmuted and its volume raised. Both steps must succeed, or the start
    // fails with the muted error.
    if (microphone.muteState(*device) == MicrophoneMuteState::muted) {
        const bool unmuted = microphone.setMuted(*device, false);
        const bool raised = microphone.setInputVolume(*device, kRaisedVolume);
        if (!unmuted || !raised) {
            log(LogLevel::error, QStringLiteral("recordingShortcutKeyDown() - Microphone is muted"));
            failStart(id, ODLLocalizedError::microphoneMutedError, false);
            return;
        }
        log(LogLevel::info, QStringLiteral("recordingShortcutKeyDown() - Microphone unmuted and volume raised"));
    }

    // Checked after the mute case, because unmuting may already have raised the volume. A level
    // under kLowVolumeThreshold is raised to kRaisedVolume; only a failed raise fails the start,
    // and that error offers never-show-again.
    if (const std::optional<float> volume = microphone.inputVolume(*device); volume && *volume < kLowVolumeThreshold) {
        if (!microphone.setInputVolume(*device, kRaisedVolume)) {
            log(LogLevel::error, QStringLiteral("recordingShortcutKeyDown() - Microphone input volume very low: ") +
                                     QString::number(double(*volume)) + QStringLiteral(" (threshold: ") +
                                     QString::number(double(kLowVolumeThreshold)) + QStringLiteral(")"));
            failStart(id, ODLLocalizedError::microphoneLowVolumeError, true);
            return;
        }
        log(LogLevel::info, QStringLiteral("recordingShortcutKeyDown() - Microphone volume raised"));
    }

    log(LogLevel::info, QStringLiteral("recordingShortcutKeyDown() - requestID: ") + idText(id) +
                            QStringLiteral(" - currentMicrophone: ") + device->name + QStringLiteral(" (") +
                            rawValue(device->transportType) + QStringLiteral(")"));

    // False when the recorder reported a failed start during record(): endFailedStart has then
    // ended the request, and the status must not switch to recording.
    if (!startRecording(id))
        return;
    applyRecording(AppActivity::recording);
    setStage(id, Stage::recording);

    // The key went up while the request was being accepted: stop now that there is a recording.
    if (isCurrent(id) && m_request->stopRequested) {
        log(LogLevel::info, QStringLiteral("onRecordingShortcut() - requestID: ") + idText(id) +
                                QStringLiteral(" - stop was requested before the recording began, stopping now"));
        // The stage is now recording and m_appStatus is recording, so this call stops the recorder
        // instead of setting stopRequested again.
        recordingShortcutKeyUp();
    }
}

bool DictationController::startRecording(const QUuid &id)
{
    const QString path = m_services.recorders.newRecordingPath(QDateTime::currentDateTime());
    log(LogLevel::info, QStringLiteral("startRecording() - requestID ") + idText(id) +
                            QStringLiteral(" - starting recording to ") + path);
    if (m_services.settings.playSoundOnRecordingStart())
        m_services.sounds.play(m_services.settings.recordingStartSoundName());

    // The recorder is held twice. m_recordAudio is the one stop and cancel reach.
    // m_pendingRecorders keeps it alive until its finish or failure callback, and quitting waits
    // until that map is empty.
    std::shared_ptr<DictationRecorder> recorder = m_services.recorders.makeRecorder(path);
    const std::chrono::milliseconds startTime = m_services.clock.now();
    // The start time is stored on the request and also captured by the finish callback, so the
    // duration can still be computed after the request is gone.
    m_request->startTime = startTime;

    QPointer<DictationController> self(this);
    // Every callback carries this request's id and checks the QPointer, so answers for an old
    // request are routed by id and are ignored after destruction.
    recorder->setCallbacks(DictationRecorder::Callbacks{
        [self, id, startTime](const QString &filePath, bool success) {
            if (self)
                self->handleRecordingFinished(id, filePath, success, startTime);
        },
        [self, id](const QString &reason) {
            if (self)
                self->handleRecorderFailed(id, reason);
        },
        [self, id](const QString &filePath, const QString &reason) {
            if (self)
                self->handleRecordingWriteFailed(id, filePath, reason);
        },
        [self, id](const QString &folder, const QString &reason) {
            if (self)
                self->handleRecordingFileNotCreated(id, folder, reason);
        },
    });
    m_recordAudio = recorder;
    m_pendingRecorders[id] = recorder;
    recorder->record(id);
    // A recorder may report a failed start before record() returns.
    return isCurrent(id);
}

// MARK: - Time limit of tap recordings

int DictationController::effectiveTapTimeoutMinutes(int storedMinutes)
{
    // Out-of-range stored values are pulled into range; for example, a stored value below
    // kMinimumTapTimeoutMinutes becomes that minimum.
    return std::clamp(storedMinutes, kMinimumTapTimeoutMinutes, kMaximumTapTimeoutMinutes);
}

std::chrono::milliseconds DictationController::recordingDurationTimerInterval() const
{
    return std::chrono::milliseconds(m_recordingDurationTimer.interval());
}

void DictationController::startRecordingDurationTimer(int minutes)
{
    log(LogLevel::info, QStringLiteral("startRecordingDurationTimer() - at: ") + nowText());
    // The interval in milliseconds is the clamped minutes times m_minuteLength; with a minute of
    // 60000 ms, 10 minutes gives 600000. qint64 keeps the product from overflowing before it is
    // capped at INT_MAX for QTimer's int.
    const qint64 interval = qint64(effectiveTapTimeoutMinutes(minutes)) * m_minuteLength.count();
    onGuiThread([this, interval] {
        // Stopping first makes a second start restart the countdown instead of keeping the old
        // one.
        m_recordingDurationTimer.stop();
        m_recordingDurationTimer.start(int(std::min<qint64>(interval, INT_MAX)));
    });
}

void DictationController::stopRecordingDurationTimer(const QString &caller, const QString &reason)
{
    log(LogLevel::info, QStringLiteral("stopRecordingDurationTimer() - at: ") + nowText() +
                            QStringLiteral(" - caller: ") + caller + QStringLiteral(", reason: ") + reason);
    onGuiThread([this, caller, reason] {
        // The check runs on the timer's own thread, so the stop is only logged for a timer that
        // was actually running.
        if (!m_recordingDurationTimer.isActive())
            return;
        logRecordingDurationTimerStopped(caller, reason);
        m_recordingDurationTimer.stop();
    });
}

void DictationController::logRecordingDurationTimerStopped(const QString &caller, const QString &reason)
{
    // The total in seconds is recomputed from the current setting, not from the timer's interval,
    // so it can differ if the setting changed or m_minuteLength is not 60000 ms.
    const int total = effectiveTapTimeoutMinutes(m_services.settings.tapAndRecordTimeoutMinutes()) * 60;
    log(LogLevel::info, QStringLiteral("logRecordingDurationTimerStopped() - at: ") + nowText() +
                            QStringLiteral(" - remaining: ") +
                            QString::number(m_recordingDurationTimer.remainingTime() / 1000.0) +
                            QStringLiteral("s (out of ") + QString::number(total) + QStringLiteral(".0s) - caller: ") +
                            caller + QStringLiteral(" - reason: ") + reason);
}

void DictationController::recordingShortcutKeyUpByTimer()
{
    // The timer has already fired; the stop only logs. The key-up path then ends the tap recording
    // as if the key were released.
    stopRecordingDurationTimer(QStringLiteral("recordingShortcutKeyUpByTimer()"), QStringLiteral("timer ended"));
    recordingShortcutKeyUp();
}

// MARK: - Stop

void DictationController::recordingShortcutKeyUp()
{
    // Released before the recorder runs: remember it, so this recording still has a stop.
    if (m_request && m_request->stage == Stage::accepting) {
        m_request->stopRequested = true;
        log(LogLevel::info, QStringLiteral("onRecordingShortcut() - requestID: ") + idText(m_request->id) +
                                QStringLiteral(" - stop requested before the recording began, will stop once it runs"));
        stopRecordingDurationTimer(QStringLiteral("recordingShortcutKeyUp()"),
                                   QStringLiteral("user stopped recording"));
        return;
    }
    // Not accepting and not recording, for example a key up during processing: the release is
    // refused with the sound and changes nothing.
    if (m_appStatus != AppActivity::recording) {
        log(LogLevel::warning, QStringLiteral("onRecordingShortcut() - app not recording (.") + rawValue(m_appStatus) +
                                   QStringLiteral("), skipping!"));
        if (m_services.settings.soundEnabled())
            m_services.sounds.play(kRefusedSound);
        return;
    }
    log(LogLevel::info, QStringLiteral("onRecordingShortcut() - will stop recording"));
    stopRecordingDurationTimer(QStringLiteral("recordingShortcutKeyUp()"), QStringLiteral("user stopped recording"));
    stopRecordingAndTranscribe();
}

void DictationController::stopRecordingAndTranscribe()
{
    if (m_recordAudio) {
        // The stop time is noted before stop(), so a finish callback that runs during stop()
        // already finds it and measures the duration up to the user's stop.
        noteRecordingStopped();
        m_recordAudio->stop();
        log(LogLevel::info, QStringLiteral("onRecordingShortcut() - ++++ recording stopped ++++"));
    } else {
        log(LogLevel::info,
            QStringLiteral("onRecordingShortcut() - self.recordAudio is nil, recording not stopped (not recording)"));
    }
    // Only a request still in the recording stage moves to stopping and arms the finish timer. If
    // the recorder reports no file within m_recorderFinishTimeout, onRecorderFinishTimeout gives
    // up on the request.
    if (m_request && m_request->stage == Stage::recording) {
        m_request->stage = Stage::stopping;
        m_recorderFinishTimer.start(int(m_recorderFinishTimeout.count()));
    }

    // Without internet, the processing status and the transcribing overlay are not shown.
    if (m_services.appState.internetAvailable()) {
        log(LogLevel::info, QStringLiteral("onRecordingShortcut() - will start transcribing"));
        setupMenuWithTranslation();
    } else {
        log(LogLevel::info, QStringLiteral("onRecordingShortcut() - no internet, will transcribing skipped"));
    }
}

void DictationController::noteRecordingStopped()
{
    // try_emplace keeps the first time, so a stop reached twice (key up, then cancel) still
    // measures to the first stop.
    if (m_request)
        m_recordingStopTimes.try_emplace(m_request->id, m_services.clock.now());
}

void DictationController::onRecorderFinishTimeout()
{
    // Only a request still waiting in the stopping stage is given up; a request that has already
    // moved on is left alone.
    if (!m_request || m_request->stage != Stage::stopping)
        return;
    const QUuid id = m_request->id;
    log(LogLevel::error, QStringLiteral("onRecordingShortcut() - requestID: ") + idText(id) +
                             QStringLiteral(" - the recorder did not report its file, giving up"));
    // The id is marked as abandoned, so a file that arrives after this is only recorded in the
    // history and is not uploaded.
    m_abandonedRequests.insert(id);
    reportFailure(id, std::nullopt, DictationError::localized(ODLLocalizedError::transcriptionFailedError));
    finishRequest(id);
}

void DictationController::handleRecorderFailed(const QUuid &id, const QString &reason)
{
    endFailedStart(id, reason,
                   DictationError::message(std::nullopt, localized("The recording could not be started. Please check "
                                                                   "your microphone.")));
}

void DictationController::handleRecordingFileNotCreated(const QUuid &id, const QString &folder, const QString &reason)
{
    // The microphone is fine: the user has to pick a folder the recording can be written to.
    endFailedStart(id, reason,
                   DictationError::message(std::nullopt, localized("The recording could not be started: the folder "
                                                                   "\"%1\" is not writable. Please choose another "
                                                                   "recordings folder in Settings.")
                                                             .arg(folder)));
}

void DictationController::endFailedStart(const QUuid &id, const QString &reason, const DictationError &error)
{
    // The recorder is released on a later pass of the event loop, not now, because this code runs
    // inside one of that recorder's own callbacks.
    if (auto node = m_pendingRecorders.extract(id); !node.empty())
        QTimer::singleShot(0, this, [recorder = std::move(node.mapped())] {});
    const QuitCheck quitCheck{*this};
    log(LogLevel::error, QStringLiteral("startRecording() - requestID ") + idText(id) +
                             QStringLiteral(" - the recording could not start: ") + reason);
    // A failure for a request that has already ended only releases its recorder and logs it.
    if (!isCurrent(id))
        return;
    m_recorderFinishTimer.stop();
    stopRecordingDurationTimer(QStringLiteral("startRecording()"), QStringLiteral("recorder failed"));
    finishRequest(id);
    m_services.alerts.showErrorDialog(error, std::nullopt, true, false);
}

void DictationController::handleRecordingWriteFailed(const QUuid &id, const QString &filePath, const QString &reason)
{
    if (auto node = m_pendingRecorders.extract(id); !node.empty())
        QTimer::singleShot(0, this, [recorder = std::move(node.mapped())] {});
    log(LogLevel::error, QStringLiteral("startRecording() - requestID ") + idText(id) +
                             QStringLiteral(" - the recording could not be written, kept what was recorded at ") +
                             QUrl::fromLocalFile(filePath).toString() + QStringLiteral(": ") + reason);
    // A cancelled recording gets a cancelled history row and no dialog; otherwise the row explains
    // what was kept.
    if (isCancelled(id)) {
        m_services.history.log(HistoryManagerLogLevel::error,
                               errorDescription(ODLLocalizedError::userCancelledRecordingError), filePath, id);
    } else {
        const DictationError error = DictationError::message(
            std::nullopt, localized("The recording could not be saved completely (%1). What was recorded before is "
                                    "kept in the history.")
                              .arg(reason));
        m_services.history.log(HistoryManagerLogLevel::error, error.localizedDescription, filePath, id);
        // The dialog is shown only when this is still the current request, so an older dictation's
        // write failure does not interrupt the current one.
        if (isCurrent(id))
            m_services.alerts.showErrorDialog(error, std::nullopt, false, false);
    }
    if (isCurrent(id)) {
        m_recorderFinishTimer.stop();
        stopRecordingDurationTimer(QStringLiteral("startRecording()"), QStringLiteral("recording not written"));
        finishRequest(id);
    }
    // The recorder has left the map above, so this may be the last thing a pending quit was
    // waiting for.
    notifyIfQuitReady();
}

// MARK: - Quit

void DictationController::prepareToQuit(std::function<void()> ready)
{
    // The callback replaces any earlier one. It runs once, from notifyIfQuitReady, when no
    // recorder is pending.
    m_quitReady = std::move(ready);
    if (!m_pendingRecorders.empty()) {
        // The recording is kept as a cancelled one; quitting waits for its file and history row.
        log(LogLevel::warning, QStringLiteral("prepareToQuit() - quitting while recording, finishing the recording"));
        // The cancel stops the recorder. Its finish callback writes the cancelled history row,
        // empties the map and so lets the quit go ahead.
        cancelRecordingAndProcessing();
    }
    notifyIfQuitReady();
}

void DictationController::notifyIfQuitReady()
{
    // Nothing happens while no quit is waiting or a recorder is still out. The exchange clears
    // m_quitReady before the call, so a re-entrant call cannot run it twice.
    if (!m_quitReady || !m_pendingRecorders.empty())
        return;
    log(LogLevel::info, QStringLiteral("prepareToQuit() - no recording left, ready to quit"));
    auto ready = std::exchange(m_quitReady, {});
    ready();
}

// MARK: - The recorder's file

void DictationController::handleRecordingFinished(const QUuid &id, const QString &filePath, bool success,
                                                  std::chrono::milliseconds startTime)
{
    // The recorder is released later for the same reason as in endFailedStart: this runs inside
    // its own callback.
    if (auto node = m_pendingRecorders.extract(id); !node.empty())
        QTimer::singleShot(0, this, [recorder = std::move(node.mapped())] {});
    const QuitCheck quitCheck{*this};
    if (isCurrent(id))
        m_recorderFinishTimer.stop();

    log(LogLevel::info, QStringLiteral("startRecording() - requestID ") + idText(id) +
                            QStringLiteral(" - recording completed with status ") + boolText(success) +
                            QStringLiteral(" - url: ") + QUrl::fromLocalFile(filePath).toString());

    // The recording ended when it was stopped; the time its file took to finish is not part of it.
    std::chrono::milliseconds endTime = m_services.clock.now();
    // Example: started at 1000 ms, stopped at 1400 ms, file reported at 2500 ms. The duration is
    // 400 ms, not 1500 ms; with a minimum of 500 the recording is discarded below.
    if (auto stopped = m_recordingStopTimes.extract(id); !stopped.empty())
        endTime = stopped.mapped();
    const qint64 durationMs = (endTime - startTime).count();
    const int minimum = m_services.settings.minimumRecordingDuration();
    if (durationMs < minimum) {
        log(LogLevel::warning, QStringLiteral("startRecording() - requestID ") + idText(id) +
                                   QStringLiteral(" - recording too short (") +
                                   QString::number(double(durationMs), 'f', 1) + QStringLiteral(" < minimum of ") +
                                   QString::number(minimum) + QStringLiteral("), discarding!"));
        // Not kept in the history, so not kept on disk either.
        m_services.recorders.removeRecording(filePath);
        finishRequest(id);
        return;
    }

    // The length is checked before the cancel, so a short recording that was also cancelled is
    // deleted rather than kept as a cancelled row.
    if (isCancelled(id)) {
        log(LogLevel::error, QStringLiteral("startRecording() - error: userCancelledRecordingError"));
        m_services.history.log(HistoryManagerLogLevel::error,
                               errorDescription(ODLLocalizedError::userCancelledRecordingError), filePath, id);
        finishRequest(id);
        return;
    }

    // No finishRequest here: onRecorderFinishTimeout has already ended this request.
    if (m_abandonedRequests.contains(id)) {
        log(LogLevel::warning,
            QStringLiteral("startRecording() - requestID ") + idText(id) +
                QStringLiteral(" - file arrived after the request was given up, keeping it in the history only"));
        m_services.history.log(HistoryManagerLogLevel::error,
                               errorDescription(ODLLocalizedError::transcriptionFailedError), filePath, id);
        return;
    }

    resolveActionAndHandOff(id, filePath, success);
}

void DictationController::resolveActionAndHandOff(const QUuid &id, const QString &filePath, bool success)
{
    std::optional<DictationShortcut> shortcut = m_services.appState.currentlyActiveUserShortcut();
    // The active shortcut can be cleared while recording (the status menu); the request's own one remains.
    if (!shortcut && isCurrent(id))
        shortcut = m_request->shortcut;
    // With no shortcut, or a shortcut without an action, the request fails with the unknown error,
    // and the history row still points to the file.
    const std::optional<ShortcutAction> action = shortcut ? shortcut->action() : std::nullopt;
    if (!action) {
        log(LogLevel::error, QStringLiteral("startRecording() - requestID ") + idText(id) +
                                 QStringLiteral(" - no shortcut action for the recording"));
        reportFailure(id, filePath, DictationError::localized(ODLLocalizedError::unknownError));
        finishRequest(id);
        return;
    }
    log(LogLevel::info, QStringLiteral("startRecording() - requestID ") + idText(id) +
                            QStringLiteral(" - shortcut action: ") + rawValue(*action));
    handleRecordingCompletion(filePath, success, id, *action, shortcut->intelligenceActionItemIdString);
}

// MARK: - Hand-off to transcription

void DictationController::handleRecordingCompletion(const QString &filePath, bool success, const QUuid &id,
                                                    ShortcutAction action, const std::optional<QString> &itemId)
{
    log(LogLevel::info, QStringLiteral("AppDelegate.handleRecordingCompletion() - requestID: ") + idText(id) +
                            QStringLiteral(" - recording completed: ") + QUrl::fromLocalFile(filePath).toString() +
                            QStringLiteral(", status: ") + boolText(success));

    // Besides the log, this shortcut supplies the input language code for the upload.
    const std::optional<DictationShortcut> active = m_services.appState.currentlyActiveUserShortcut();
    log(LogLevel::info, QStringLiteral("AppDelegate.handleRecordingCompletion() - currentlyActiveUserShortcut: ") +
                            (active ? optionalText(active->shortcutActionRawValue) : QStringLiteral("nil")));

    const std::optional<DictationShortcut> floating = m_services.appState.floatingButtonMenuShortcut();
    const std::optional<ShortcutAction> floatingAction = floating ? floating->action() : std::nullopt;
    const std::optional<QString> floatingItemId = floating ? floating->intelligenceActionItemIdString : std::nullopt;
    log(LogLevel::info,
        QStringLiteral("AppDelegate.handleRecordingCompletion() - floatingButtonMenuShortcutAction    : ") +
            (floatingAction ? rawValue(*floatingAction) : QStringLiteral("nil")));
    log(LogLevel::info,
        QStringLiteral("AppDelegate.handleRecordingCompletion() - floatingButtonMenuActionItemIdString: ") +
            optionalText(floatingItemId));

    // A floating-button menu choice overrides the shortcut: its action and its item id each win
    // when set, independently of each other.
    const ShortcutAction resolvedAction = floatingAction.value_or(action);
    const std::optional<QString> resolvedItemId = floatingItemId ? floatingItemId : itemId;
    std::optional<DictationAIRequest> aiRequest;
    if (resolvedItemId) {
        // If no AI record matches the item id, the upload goes out without an AI request; the item
        // id still travels in the context.
        if (const auto record = m_services.ai.promptIdForItemWithId(*resolvedItemId))
            aiRequest = DictationAIRequest{record->promptId, record->promptParam, record->text, record->textLang,
                                           record->appLang};
    }
    // Speaker separation is asked for only for the voice-to-dialog action.
    const bool diarization = resolvedAction == ShortcutAction::voiceToDialog;
    const std::optional<QString> inputLanguageCode = active ? active->inputLanguageCode : std::nullopt;

    log(LogLevel::info, QStringLiteral("AppDelegate.handleRecordingCompletion() - requestID: ") + idText(id) +
                            QStringLiteral(" - action: ") + rawValue(resolvedAction) + QStringLiteral(" - promptId: ") +
                            (aiRequest ? optionalText(aiRequest->promptId) : QStringLiteral("nil")) +
                            QStringLiteral(", diarization: ") + boolText(diarization) +
                            QStringLiteral(", inputLanguageCode: ") + optionalText(inputLanguageCode));

    const UploadContext context{id, filePath, resolvedAction, resolvedItemId.value_or(QString())};
    log(LogLevel::info, QStringLiteral("AudioUploadManager.uploadRecording() - requestID: ") + idText(id) +
                            QStringLiteral(", inputLanguageCode: ") + optionalText(inputLanguageCode));

    TranscriptionUploadRequest request;
    request.filePath = filePath;
    request.requestId = id;
    request.inputLanguageCode = inputLanguageCode;
    // The uploader turns the optional input language into the list of languages sent with the
    // upload.
    request.languages = m_services.uploader.inputLanguageCodes(inputLanguageCode);
    request.ai = aiRequest;
    request.diarization = diarization;

    // The stage moves to uploading before the upload starts, so handleUploadFinished can tell that
    // no result has arrived.
    setStage(id, Stage::uploading);
    QPointer<DictationController> self(this);
    // The result callback may run several times; the finished callback runs afterwards. Both check
    // the QPointer and carry the same context.
    m_services.uploader.uploadRecording(
        request, TranscriptionUploader::Callbacks{
                     [self, context](const std::optional<QVariantMap> &result, std::optional<qint64> statusCode,
                                     const std::optional<DictationError> &error) {
                         if (self)
                             self->handleTranscriptionResult(context, result, statusCode, error);
                     },
                     [self, context] {
                         if (self)
                             self->handleUploadFinished(context);
                     },
                 });
}

// MARK: - Result handling

void DictationController::handleTranscriptionResult(const UploadContext &context,
                                                    const std::optional<QVariantMap> &result,
                                                    std::optional<qint64> statusCode,
                                                    const std::optional<DictationError> &error)
{
    // A cancelled request's result is dropped without finishRequest; the cancel has already dealt
    // with the request's state.
    if (isCancelled(context.requestId)) {
        log(LogLevel::info, QStringLiteral("AppDelegate.handleRecordingCompletion() - requestID: ") +
                                idText(context.requestId) + QStringLiteral(" - request was cancelled, result dropped"));
        return;
    }
    log(LogLevel::info, QStringLiteral("AppDelegate.handleRecordingCompletion() - result: <privatized>"));

    const std::optional<QString> text = textValue(result, QStringLiteral("text"));
    const std::optional<QString> language = textValue(result, QStringLiteral("language"));
    const std::optional<QString> completion = textValue(result, QStringLiteral("completion"));
    const std::optional<QString> message = textValue(result, QStringLiteral("message"));

    // The checks run in this order: transcript, then completion alone, then error, then backend
    // message. A transcript counts only together with a detected language; text without a language
    // falls through to the later checks.
    if (text && language) {
        m_services.settings.setLastDetectedLanguageCode(*language);
        log(LogLevel::info,
            QStringLiteral(
                "AppDelegate.handleRecordingCompletion() - generatedText: <privatized> - detectedLanguage: ") +
                *language);
        // The transcript is written to the history before it is delivered, so it is kept even if
        // delivery fails.
        m_services.history.log(HistoryManagerLogLevel::success, *text, context.filePath, context.requestId);
        switch (context.action) {
        case ShortcutAction::recordAndTranscribe:
        case ShortcutAction::voiceToDialog:
            performPasting(*text, context.requestId);
            break;
        case ShortcutAction::recordAndTranscribeToFlat:
            performPasting(TranscriptText::lowercaseFirstWord(*text), context.requestId);
            break;
        case ShortcutAction::recordAndTranscribeToCaps:
            performPasting(TranscriptText::upperCased(*text), context.requestId);
            break;
        case ShortcutAction::recordAndProcessWithAI:
            processTranscriptWithAI(context, *text);
            // A single JSON reply brings the server's completion beside the transcript.
            if (completion && isCurrent(context.requestId) && m_request->stage == Stage::awaitingCompletion)
                deliverCompletion(context, *completion);
            break;
        default:
            // Kept in the history only; the request is over.
            finishRequest(context.requestId);
            break;
        }
        return;
    }

    // A completion without a transcript, such as a later reply from the server's AI run, is
    // delivered directly.
    if (completion) {
        log(LogLevel::info, QStringLiteral("AppDelegate.handleRecordingCompletion() - completion: <privatized>"));
        deliverCompletion(context, *completion);
        return;
    }

    if (error) {
        log(LogLevel::error,
            QStringLiteral("AppDelegate.handleRecordingCompletion() - error: ") + error->debugDescription);
        m_services.history.log(HistoryManagerLogLevel::error, error->localizedDescription, context.filePath,
                               context.requestId);
        // Server errors are shown with their status code; the request ends after the dialog has
        // been requested.
        m_services.alerts.showErrorDialog(*error, statusCode, false, false);
        finishRequest(context.requestId);
        log(LogLevel::warning, QStringLiteral("AppDelegate.handleRecordingCompletion() - result: <privatized>"));
        return;
    }

    if (message) {
        log(LogLevel::error,
            QStringLiteral("AppDelegate.handleRecordingCompletion() - backend message error: ") + *message);
        m_services.history.log(HistoryManagerLogLevel::error, *message, context.filePath, context.requestId);
        m_services.alerts.showErrorDialog(DictationError::message(std::nullopt, *message), statusCode, true, false);
        finishRequest(context.requestId);
        return;
    }

    // A reply with none of the expected keys is treated as unusable: the network state decides
    // which error is shown.
    reportUnusableResult(context.filePath, context.requestId, statusCode);
    finishRequest(context.requestId);
}

void DictationController::handleUploadFinished(const UploadContext &context)
{
    // When the result has already ended the request, the id is no longer current and nothing
    // happens.
    if (!isCurrent(context.requestId) || isCancelled(context.requestId))
        return;
    // Over without anything that ends the request (no reply, or an awaited AI completion that
    // never came): report it rather than stay in processing.
    const Stage stage = m_request->stage;
    // runningAI and showingResults are left alone: those stages end through the AI run or the
    // results window, not through the upload.
    if (stage == Stage::uploading || stage == Stage::awaitingCompletion) {
        log(LogLevel::warning, QStringLiteral("AppDelegate.handleRecordingCompletion() - requestID: ") +
                                   idText(context.requestId) +
                                   QStringLiteral(" - upload ended without a usable result"));
        reportUnusableResult(context.filePath, context.requestId, std::nullopt);
        finishRequest(context.requestId);
    }
}

void DictationController::reportUnusableResult(const QString &filePath, const QUuid &id,
                                               std::optional<qint64> statusCode)
{
    // Without internet the network error is reported, otherwise the unknown error.
    const DictationError error = DictationError::localized(
        m_services.appState.internetAvailable() ? ODLLocalizedError::unknownError : ODLLocalizedError::networkError);
    m_services.history.log(HistoryManagerLogLevel::error, error.localizedDescription, filePath, id);
    m_services.alerts.showErrorDialog(error, statusCode, false, false);
}

void DictationController::reportFailure(const QUuid &id, const std::optional<QString> &filePath,
                                        const DictationError &error)
{
    // Neither report ends the request; each caller calls finishRequest itself when it should.
    m_services.history.log(HistoryManagerLogLevel::error, error.localizedDescription, filePath, id);
    m_services.alerts.showErrorDialog(error, std::nullopt, false, false);
}

void DictationController::processTranscriptWithAI(const UploadContext &context, const QString &transcript)
{
    log(LogLevel::info, QStringLiteral("AppDelegate.handleRecordingCompletion() - itemId: ") + context.itemId);
    // An empty transcript gives the AI nothing to work on: the request ends with nothing pasted.
    if (transcript.isEmpty()) {
        log(LogLevel::warning,
            QStringLiteral("AppDelegate.handleRecordingCompletion() - generatedText is empty, stopped processing"));
        finishRequest(context.requestId);
        return;
    }
    setStage(context.requestId, Stage::runningAI);
    // The run carries the request's id: its paste goes to the request's target, and cancel names it.
    m_aiRuns.insert(context.requestId);
    const AIRunStart start = m_services.ai.executeActionForItemWithText(AIRun{context.requestId, {}}, context.itemId,
                                                                        transcript, false, true, std::nullopt);
    switch (start) {
    // The run delivers later through performPastingOnMainThread with the request id, which removes
    // it from m_aiRuns and ends the request.
    case AIRunStart::started:
        break;
    case AIRunStart::awaitingServerCompletion:
        m_aiRuns.remove(context.requestId); // nothing runs here: the upload brings the result
        // The overlay switches only when the request is still current and still running the AI, so
        // an ended or cancelled request keeps its state.
        if (isCurrent(context.requestId) && m_request->stage == Stage::runningAI) {
            m_request->stage = Stage::awaitingCompletion;
            // The transcription server now runs the AI item: its overlay takes the transcribing one's place.
            m_services.overlays.showOverlay(DictationOverlay::intelligizing);
        }
        break;
    case AIRunStart::noItem:
        log(LogLevel::error, QStringLiteral("AppDelegate.handleRecordingCompletion() - requestID: ") +
                                 idText(context.requestId) + QStringLiteral(" - no AI item for itemId: ") +
                                 context.itemId);
        m_aiRuns.remove(context.requestId);
        // The dictation is not lost: its transcript goes in as plain text.
        reportFailure(
            context.requestId, context.filePath,
            DictationError::message(std::nullopt, localized("The AI action of this shortcut no longer exists. "
                                                            "The transcript was inserted as it is.")));
        // The plain transcript is pasted, which ends the request.
        performPasting(transcript, context.requestId);
        break;
    }
}

void DictationController::deliverCompletion(const UploadContext &context, const QString &completion)
{
    // The floating-menu shortcut is preferred over the active one. With neither, or with no
    // completion type, the completion is pasted.
    std::optional<DictationShortcut> source = m_services.appState.floatingButtonMenuShortcut();
    if (!source)
        source = m_services.appState.currentlyActiveUserShortcut();
    const std::optional<IntelligenceActionCompletionType> type = source ? source->completionType() : std::nullopt;
    if (type == IntelligenceActionCompletionType::dialog) {
        log(LogLevel::info,
            QStringLiteral("AppDelegate.handleRecordingCompletion() - currentlyActiveIntelligenceActionCompletionType "
                           "is .dialog, opening completion in IntelligenceResultView"));
        // The request stays in showingResults until the window calls returnToIdleAfter without a
        // run id.
        setStage(context.requestId, Stage::showingResults);
        m_services.ai.openIntelligenceResultsWindow(completion);
        return;
    }
    log(LogLevel::info,
        QStringLiteral("AppDelegate.handleRecordingCompletion() - currentlyActiveIntelligenceActionCompletionType is "
                       ".paste OR nil, pasting completion"));
    performPasting(completion, context.requestId);
}

// MARK: - Insertion

void DictationController::performPastingOnMainThread(const QString &text, std::function<void(bool)> completion,
                                                     const std::optional<QUuid> &runId)
{
    // AI runs may deliver from other threads; the removal from m_aiRuns and the paste both happen
    // on this object's thread.
    onGuiThread([this, text, completion = std::move(completion), runId] {
        // An AI run delivers here; its request may have been cancelled meanwhile.
        if (runId)
            m_aiRuns.remove(*runId);
        performPasting(text, runId, completion);
    });
}

QUuid DictationController::beginAIRun()
{
    // A fresh id that is never a request's id, so isCurrent is false for it and its paste goes to
    // the application in front.
    const QUuid id = QUuid::createUuid();
    m_aiRuns.insert(id);
    return id;
}

void DictationController::pasteForSideRequest(const QString &text, const QUuid &id)
{
    performPasting(text, id);
}

void DictationController::performPasting(const QString &text, const std::optional<QUuid> &requestId,
                                         const std::function<void(bool)> &completion)
{
    // A cancelled request pastes nothing and reports false; finishRequest is not called, so the
    // request's state is left to the cancel.
    if (requestId && isCancelled(*requestId)) {
        log(LogLevel::warning, QStringLiteral("performPasting() - requestID: ") + idText(*requestId) +
                                   QStringLiteral(" - request was cancelled, nothing inserted"));
        if (completion)
            completion(false);
        return;
    }
    log(LogLevel::warning, QStringLiteral("performPasting() - text character count: ") +
                               QString::number(TranscriptText::characterCount(text)));
    if (!text.isEmpty()) {
        const QString substituted = m_services.inserter.applySubstitutions(text);
        log(LogLevel::info, QStringLiteral("performPasting() - pasting text: <privatized>"));
        // Only the current request has a target; for a side run or an old request, the target is
        // nullopt and the text goes to the front application.
        const std::optional<qint64> target = requestId && isCurrent(*requestId) ? m_targetPID : std::nullopt;
        deliverToTarget(substituted, target, requestId);
        if (m_services.settings.playSoundOnRecordingStop())
            m_services.sounds.play(m_services.settings.recordingStopSoundName());
    } else {
        log(LogLevel::warning, QStringLiteral("performPasting() - text is empty, skipping pasting and substitutions!"));
    }
    // Reports true only when there was text to paste.
    if (completion)
        completion(!text.isEmpty());
    // Ends the current request when the id is its own. An id that belongs to no running request,
    // with no request in flight, still returns the app to idle.
    finishRequest(requestId);
}

void DictationController::deliverToTarget(const QString &text, std::optional<qint64> targetPid,
                                          const std::optional<QUuid> &requestId)
{
    auto &frontmost = m_services.frontmost;
    // With no target, or with the target already in front, the text is injected directly.
    if (!targetPid || frontmost.frontmostProcessId() == targetPid) {
        m_services.inserter.injectText(text);
        return;
    }
    // When the target cannot be reached, the text is put on the clipboard and a dialog tells the
    // user.
    const auto keepOnClipboard = [this, text] {
        m_services.inserter.putOnClipboard(text);
        m_services.alerts.showErrorDialog(
            DictationError::message(std::nullopt, localized("The application you dictated into is no longer open. "
                                                            "The text is on the clipboard.")),
            std::nullopt, true, false);
    };
    if (!frontmost.isRunning(*targetPid)) {
        log(LogLevel::warning, QStringLiteral("performPasting() - target application ") + QString::number(*targetPid) +
                                   QStringLiteral(" is gone, text left on the clipboard"));
        keepOnClipboard();
        return;
    }
    log(LogLevel::info, QStringLiteral("performPasting() - activating target application ") +
                            QString::number(*targetPid) + QStringLiteral(" before inserting"));
    QPointer<DictationController> self(this);
    // Activation finishes asynchronously, so the cancel is checked again; text cancelled during
    // activation is not inserted.
    frontmost.activate(*targetPid, [self, text, requestId, keepOnClipboard](bool activated) {
        if (!self)
            return;
        if (requestId && self->isCancelled(*requestId))
            return;
        if (activated)
            self->m_services.inserter.injectText(text);
        else
            keepOnClipboard();
    });
}

// MARK: - Ends and transitions

void DictationController::finishRequest(const std::optional<QUuid> &id)
{
    // While a request is in flight, only its own id ends it, and nullopt never does. Example: with
    // request A running, a late finish for B returns here.
    if (m_request && (!id || m_request->id != *id))
        return; // another dictation runs now; leave its state alone
    // With no request, the files-menu recording and continuous speech statuses are kept, since no
    // Request drives them.
    if (!m_request &&
        (m_appStatus == AppActivity::filesMenuViewRecording || m_appStatus == AppActivity::continuousSpeechActive))
        return;
    m_request.reset();
    m_recorderFinishTimer.stop();
    returnToIdle();
}

void DictationController::returnToIdle()
{
    // While continuous speech runs, its status stays and the idle state is not applied.
    if (m_services.continuousSpeech.isActive()) {
        log(LogLevel::warning,
            QStringLiteral("setupMenuWithMainMenu() - ContinuousSpeechManager.shared.isActive, skipping!"));
        return;
    }
    applyIdle();
}

void DictationController::setupMenuWithMainMenu()
{
    if (m_services.continuousSpeech.isActive()) {
        log(LogLevel::warning,
            QStringLiteral("setupMenuWithMainMenu() - ContinuousSpeechManager.shared.isActive, skipping!"));
        return;
    }
    onGuiThread([this] {
        // A running recording has its own stop; going idle under it would leave it without one.
        if (m_request && (m_request->stage == Stage::accepting || m_request->stage == Stage::recording)) {
            log(LogLevel::warning, QStringLiteral("setupMenuWithMainMenu() - a recording is running, skipping!"));
            return;
        }
        m_request.reset();
        m_recorderFinishTimer.stop();
        applyIdle();
    });
}

void DictationController::returnToIdleAfter(const std::optional<QUuid> &runId)
{
    onGuiThread([this, runId] {
        if (runId)
            m_aiRuns.remove(*runId);
        if (m_request) {
            // A run ends its own request; the window ends the request whose result it shows.
            const bool caused = runId ? *runId == m_request->id : m_request->stage == Stage::showingResults;
            if (!caused) {
                log(LogLevel::info, QStringLiteral("setupMenuWithMainMenu() - requestID: ") + idText(m_request->id) +
                                        QStringLiteral(" - another request is in flight, its state is kept"));
                return;
            }
            finishRequest(m_request->id);
            return;
        }
        // With no request in flight, the app simply returns to idle.
        finishRequest(std::nullopt);
    });
}

void DictationController::setupMenuWithRecording(AppActivity activity)
{
    onGuiThread([this, activity] { applyRecording(activity); });
}

void DictationController::setupMenuWithTranslation()
{
    log(LogLevel::info, QStringLiteral("setupMenuWithTranslation() - Starting transcription setup"));
    onGuiThread([this] { applyProcessing(); });
}

void DictationController::applyIdle()
{
    setAppStatus(AppActivity::idle);
    // The status is set before the target is cleared, so listeners of appStatusChanged still see
    // the previous target during the idle change.
    m_targetPID.reset();
    m_services.statusImage.setStatusImage(kIdleImage);
    // Going idle also stops the tap timer and clears the active shortcut, so the next dictation
    // starts clean.
    stopRecordingDurationTimer(QStringLiteral("setupMenuWithMainMenu()"), QStringLiteral("setupMenuWithMainMenu()"));
    m_services.appState.setCurrentlyActiveUserShortcut(std::nullopt);
    if (m_services.settings.floatingButtonActivation())
        m_services.overlays.showAirButton();
    else
        m_services.overlays.removeOverlay(false, false);
}

void DictationController::applyRecording(AppActivity activity)
{
    setAppStatus(activity);
    // A new recording or processing phase clears the error text left by the previous dictation.
    m_services.appState.clearLastKnownErrorLocalizedDescription();
    m_services.overlays.showOverlay(DictationOverlay::recording);
    m_services.statusImage.setStatusImage(kRecordingImage);
}

void DictationController::applyProcessing()
{
    log(LogLevel::info,
        QStringLiteral("setupMenuWithTranslation() - On main thread, setting appStatus to .processing"));
    setAppStatus(AppActivity::processing);
    m_services.appState.clearLastKnownErrorLocalizedDescription();
    log(LogLevel::info, QStringLiteral("setupMenuWithTranslation() - About to show transcribing overlay"));
    m_services.overlays.showOverlay(DictationOverlay::transcribing);
    log(LogLevel::info, QStringLiteral("setupMenuWithTranslation() - Transcribing overlay shown successfully"));
    m_services.statusImage.setStatusImage(kProcessingImage);
}

// MARK: - Cancel

bool DictationController::isCancelled(const QUuid &id) const
{
    // The local set covers requests and AI runs; the global id covers the last dictation cancelled
    // anywhere in the app.
    return m_cancelledRequests.contains(id) || m_services.appState.lastGloballyCancelledRequestID() == id;
}

DictationController::CancelTarget DictationController::takeCancelTarget()
{
    // The target is fixed when the cancel is chosen: the request in flight, the last initiated id,
    // and whether continuous speech is running.
    CancelTarget target{m_request ? std::optional<QUuid>(m_request->id) : std::nullopt,
                        m_services.appState.lastGloballyInitiatedRequestID(), m_services.continuousSpeech.isActive()};
    // An answer that comes before the cancel runs is this dictation's too.
    if (target.request)
        m_cancelledRequests.insert(*target.request);
    return target;
}

std::function<void()> DictationController::takeCancel()
{
    // The target and the cancelled mark are taken now; the returned function only carries out the
    // cancel later, if this object still exists.
    return [self = QPointer<DictationController>(this), target = takeCancelTarget()] {
        if (self)
            self->cancel(target);
    };
}

void DictationController::cancelRecordingAndProcessing()
{
    cancel(takeCancelTarget());
}

void DictationController::cancel(const CancelTarget &target)
{
    // The initiated id becomes the globally cancelled one, which isCancelled also checks.
    m_services.appState.setLastGloballyCancelledRequestID(target.initiated);
    log(LogLevel::warning,
        QStringLiteral("cancelRecordingAndProcessing() - recording/processing has been cancelled by the user"));

    // A cancel stands for the dictation in flight when it was chosen, whatever overlay shows: only that
    // dictation's own AI run ends with it. With none, it stands for the AI runs the AI-processing overlay
    // shows: the flow's own (copy-text) and every run waiting for a server. A re-transcription is never
    // reached. The request may be gone by now (the status menu returned to idle first, or it ended); a
    // dictation begun since is not this cancel's.
    const bool laterDictation = m_request && m_request->id != target.request;
    QSet<QUuid> aiRuns;
    // When dictation() holds, only the target request's own AI run is cancelled. Otherwise every
    // tracked run is taken and m_aiRuns is left empty.
    if (target.dictation()) {
        if (target.request && m_aiRuns.remove(*target.request))
            aiRuns.insert(*target.request);
    } else {
        aiRuns = std::exchange(m_aiRuns, {});
    }
    for (const QUuid &run : aiRuns)
        m_cancelledRequests.insert(run);

    if (!laterDictation) {
        // The recorder is stopped; its finish callback then sees the id cancelled and writes a
        // cancelled history row.
        if (m_recordAudio) {
            noteRecordingStopped();
            m_recordAudio->stop();
        }
        m_services.uploader.cancelUpload();
    }
    for (const QUuid &run : aiRuns)
        m_services.ai.cancel(run);
    if (!target.dictation())
        m_services.ai.cancelServerRuns();
    // Continuous speech is stopped by every cancel, even one for a later dictation.
    m_services.continuousSpeech.stopMonitoring();

    if (laterDictation)
        return;
    // The request and its finish timer are cleared, and the app returns to idle unless continuous
    // speech is still active.
    m_request.reset();
    m_recorderFinishTimer.stop();
    returnToIdle();
}

// MARK: - Continuous voice to text

void DictationController::keyDownContinuousVoiceToText()
{
    log(LogLevel::info, QStringLiteral("continuousVoiceToText - appStatus=") + rawValue(m_appStatus));
    // Continuous speech starts only from idle with no request, so it never runs alongside a
    // dictation.
    if (m_appStatus == AppActivity::idle && !m_request) {
        setAppStatus(AppActivity::continuousSpeechActive);
        m_services.continuousSpeech.startMonitoring();
        // startMonitoring can fail without reporting it, so isActive is checked afterwards; on
        // failure the app returns to idle.
        if (!m_services.continuousSpeech.isActive()) {
            log(LogLevel::error, QStringLiteral("continuousVoiceToText - monitoring did not start, returning to idle"));
            applyIdle();
            return;
        }
        // The status is already continuousSpeechActive, so setAppStatus does not emit again; only
        // the overlay and image change.
        applyRecording(AppActivity::continuousSpeechActive);
        return;
    }
    if (m_appStatus == AppActivity::continuousSpeechActive) {
        m_services.continuousSpeech.stopMonitoring();
        // The status changes to idle here, so the idle set inside setupMenuWithMainMenu does not
        // emit a second time.
        setAppStatus(AppActivity::idle);
        setupMenuWithMainMenu();
        return;
    }
    // In any other status, such as recording or processing, the continuous-speech key is ignored.
    log(LogLevel::warning, QStringLiteral("continuousVoiceToText - Ignored, appStatus=") + rawValue(m_appStatus));
}
