/*
 * Runs hands-free dictation: it listens to input levels, learns a threshold from the room's noise,
 * and records utterances back to back, ending each after a set silence. Levels arrive in handle,
 * which stops the current recorder. Its completion drops recordings that are too short or hold no
 * voice, and queues the rest with a rate-limited earliest upload time. uploadNext sends one
 * utterance at a time, and its transcript goes to the history and to paste. The uploader's
 * finished callback starts the next upload. Only one recorder and one upload run at a time, and
 * request ids make stale recorder callbacks be ignored.
 */
#include "app/dictation/continuous/ContinuousSpeechManager.h"

#include "app/dictation/ports/DictationAppState.h"
#include "app/dictation/ports/DictationRecorderFactory.h"
#include "app/dictation/ports/DictationSettings.h"
#include "app/dictation/ports/ErrorPresenter.h"
#include "app/dictation/ports/HistoryWriter.h"
#include "app/dictation/ports/MonotonicClock.h"
#include "audio/AudioLevelSource.h"
#include "core/LogManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <numeric>

namespace {

// Added to the room's average level to get the speech threshold.
constexpr float kCalibrationMargin = 12.0f;
// The threshold is never set below this floor.
constexpr float kLowestThreshold = -65.0f;

void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, QStringLiteral("ContinuousSpeechManager.") + message);
}

QString oneDecimal(double value)
{
    return QString::asprintf("%.1f", value);
}

// Only a string value counts. A missing key or another type gives nothing, and handleResult then
// treats the result as unknown.
std::optional<QString> textValue(const std::optional<QVariantMap> &result, const QString &key)
{
    if (!result)
        return std::nullopt;
    const auto it = result->constFind(key);
    if (it == result->constEnd() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

} // namespace

ContinuousSpeechManager::ContinuousSpeechManager(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    // Single shot, armed again by uploadNext each time the front utterance still has to wait.
    m_rateLimitTimer.setSingleShot(true);
    connect(&m_rateLimitTimer, &QTimer::timeout, this, &ContinuousSpeechManager::uploadNext);
}

ContinuousSpeechManager::~ContinuousSpeechManager()
{
    // The level buffers stop first, so handle no longer reacts while the recorder is being
    // stopped.
    m_services.levels.stop();
    if (m_recorder)
        m_recorder->stop();
    // Quitting while utterances wait for the rate limit: their files stay where the user finds them.
    for (const Utterance &utterance : m_queue)
        log(LogLevel::warning, QStringLiteral("~ContinuousSpeechManager() - not uploaded, file kept: ") +
                                   QFileInfo(utterance.filePath).fileName());
}

std::chrono::milliseconds ContinuousSpeechManager::minimumUploadInterval() const
{
    // Example: a silence of 1500 ms and a minimum of 400 ms give (1500 + 400) × 3 / 2 = 2850 ms
    // between uploads; a negative sum gives 0.
    const int sum = m_services.settings.cttsSilenceTresholdMs() + m_services.settings.minimumRecordingDuration();
    return std::chrono::milliseconds(std::max(sum, 0) * 3 / 2);
}

void ContinuousSpeechManager::startMonitoring()
{
    log(LogLevel::info, QStringLiteral("startMonitoring() - called"));
    // Resets any earlier run, so a second startMonitoring restarts calibration and recording
    // instead of stacking them.
    stopMonitoring();
    m_calibrating = true;
    m_calibrationStart.reset();
    m_calibrationLevels.clear();
    log(LogLevel::info, QStringLiteral("startMonitoring() - Starting calibration phase for ") +
                            oneDecimal(double(kCalibrationDuration.count()) / 1000.0) + QStringLiteral(" seconds"));
    // Levels and their timestamps feed handle; a start failure stops monitoring and shows the
    // error dialog.
    m_services.levels.start([this](float db, std::chrono::milliseconds at) { handle(db, at); },
                            [this](const QString &reason) {
                                log(LogLevel::error,
                                    QStringLiteral("startMonitoring() - Audio engine failed to start: ") + reason);
                                stopAfterFailure(reason);
                            });
    m_active = true;
    log(LogLevel::info, QStringLiteral("startMonitoring() - Audio engine started"));
    // Recording begins while calibration is still running, and the utterance is marked as started
    // while calibrating.
    startRecording();
}

void ContinuousSpeechManager::stopMonitoring()
{
    log(LogLevel::info, QStringLiteral("stopMonitoring() - called"));
    m_services.levels.stop();
    m_active = false;
    m_calibrating = false;
    m_calibrationStart.reset();
    m_calibrationLevels.clear();
    // The threshold is learnt again on every start.
    m_calibratedThreshold.reset();
    m_lastLoudSampleTime.reset();
    // Utterances already recorded are still uploaded and inserted; without level buffers the timer waits
    // out the rate limit for those still waiting.
    stopRecording();
    uploadNext();
}

void ContinuousSpeechManager::handle(float db, std::chrono::milliseconds at)
{
    if (!m_active)
        return;
    // Each buffer is a tick of the clock for an utterance waiting out the rate limit.
    uploadNext();
    // Every buffer still calls uploadNext above, even during calibration.
    if (m_calibrating) {
        if (!m_calibrationStart)
            m_calibrationStart = at;
        m_calibrationLevels.push_back(db);
        if (at - *m_calibrationStart >= kCalibrationDuration) {
            // The mean dB of every buffer collected since calibration began.
            const float average = std::accumulate(m_calibrationLevels.begin(), m_calibrationLevels.end(), 0.0f) /
                                  float(m_calibrationLevels.size());
            // Example: an average of −70 dB gives −58 dB, while an average of −80 dB would give
            // −68 dB and is raised to the −65 dB floor.
            const float threshold = std::max(average + kCalibrationMargin, kLowestThreshold);
            m_calibratedThreshold = threshold;
            m_calibrating = false;
            m_calibrationLevels.clear();
            log(LogLevel::info, QStringLiteral("handle() - Calibration complete: avgDb=") + oneDecimal(average) +
                                    QStringLiteral(", threshold=") + oneDecimal(threshold));
        }
        // No buffer of the calibration is judged, so no utterance can end during it.
        return;
    }

    // A loud buffer resets the silence clock and marks the current utterance as holding voice.
    if (db > thresholdInForce()) {
        m_lastLoudSampleTime = at;
        if (m_current)
            m_current->voiceDetected = true;
        return;
    }
    // After a new utterance starts, its first quiet buffer starts the silence clock.
    if (!m_lastLoudSampleTime)
        m_lastLoudSampleTime = at;
    const auto silence = at - *m_lastLoudSampleTime;
    // Example with a 1500 ms setting: after a last loud buffer at 10.0 s, quiet buffers are let
    // pass until 11.5 s, and the first one after that ends the utterance.
    if (silence <= std::chrono::milliseconds(m_services.settings.cttsSilenceTresholdMs()))
        return;
    if (!m_current || m_current->stopped)
        return; // the last utterance is being finished; the next recorder starts once it is
    // Either way the recorder stops. The next one starts from the completion handler, which also
    // removes a file with no voice.
    if (m_current->voiceDetected)
        stopRecording();
    else
        discardAndRestartRecording();
}

void ContinuousSpeechManager::startRecording()
{
    // Only one utterance records at a time; a call while one is current does nothing.
    if (m_current)
        return;
    if (m_lastStopTimestamp) {
        const auto gap = m_services.clock.now() - *m_lastStopTimestamp;
        log(LogLevel::info, QStringLiteral("startRecording() - starting new recorder ") +
                                oneDecimal(double(gap.count())) + QStringLiteral(" ms after stopping previous one"));
    }
    Utterance utterance;
    // Each utterance gets its own file and request id; the id later names its upload and its
    // history entry.
    utterance.filePath = m_services.recorders.newRecordingPath(QDateTime::currentDateTime());
    utterance.requestId = QUuid::createUuid();
    utterance.startedAt = m_services.clock.now();
    utterance.startedWhileCalibrating = m_calibrating;
    m_current = utterance;
    // The silence of a new utterance counts from its own start.
    m_lastLoudSampleTime.reset();

    m_recorder = m_services.recorders.makeRecorder(utterance.filePath);
    const QUuid id = utterance.requestId;
    // Both callbacks carry this utterance's id, so reports from an earlier recorder are ignored.
    m_recorder->setCallbacks({
        [this, id](const QString &filePath, bool success) { onRecordingCompletion(id, filePath, success); },
        [this, id](const QString &reason) { onRecorderFailed(id, reason); },
    });
    m_recorder->record(id);
}

void ContinuousSpeechManager::stopRecording()
{
    // A second stop of the same utterance does nothing.
    if (!m_current || m_current->stopped)
        return;
    const auto began = m_services.clock.now();
    // Remembered so the next startRecording can log the gap between recorders.
    m_lastStopTimestamp = began;
    m_current->stopped = true;
    if (m_recorder)
        m_recorder->stop();
    log(LogLevel::info, QStringLiteral("stopRecording() - stopping recorder took ") +
                            oneDecimal(double((m_services.clock.now() - began).count())) + QStringLiteral(" ms"));
}

// The restart is not done here. stopRecording ends the recorder, and onRecordingCompletion starts
// the next one while monitoring is on.
void ContinuousSpeechManager::discardAndRestartRecording()
{
    log(LogLevel::info, QStringLiteral("discardAndRestartRecording() - no voice detected, restarting recording."));
    stopRecording();
}

void ContinuousSpeechManager::onRecordingCompletion(const QUuid &requestId, const QString &filePath, bool success)
{
    // Reports for any utterance but the current one are ignored.
    if (!m_current || m_current->requestId != requestId)
        return;
    // Copied before m_current is cleared, and given the path the recorder reports.
    Utterance utterance = *m_current;
    utterance.filePath = filePath;
    m_current.reset();
    // Cleared before the next recorder is made, so startRecording below does not return early.
    releaseRecorder();

    log(LogLevel::info, QStringLiteral("onRecordingCompletion() - file: ") + QFileInfo(filePath).fileName() +
                            QStringLiteral(", status: ") +
                            (success ? QStringLiteral("true") : QStringLiteral("false")));
    log(LogLevel::info, QStringLiteral("onRecordingCompletion() - threshold used: ") + oneDecimal(thresholdInForce()) +
                            QStringLiteral(" dB — adaptive: true"));

    if (!utterance.voiceDetected)
        log(LogLevel::info, QStringLiteral("onRecordingCompletion() - no loud samples detected during recording"));

    // Nothing but the room never leaves the machine; speech is never dropped, at most it waits.
    const auto duration = m_services.clock.now() - utterance.startedAt;
    // Example: with a 400 ms minimum, an utterance completed 300 ms after it started is removed
    // even if voice was detected.
    if (duration < std::chrono::milliseconds(m_services.settings.minimumRecordingDuration()))
        removeFile(filePath, QStringLiteral("shorter than the minimum (") + QString::number(duration.count()) +
                                 QStringLiteral(" ms)"));
    else if (!utterance.mayHoldSpeech())
        removeFile(filePath, QStringLiteral("no voice detected"));
    else {
        // One upload per interval: an utterance ending sooner waits for its turn.
        const auto now = m_services.clock.now();
        utterance.uploadNotBefore = now;
        if (m_lastUploadTimestamp && now - *m_lastUploadTimestamp < minimumUploadInterval()) {
            log(LogLevel::warning, QStringLiteral("onRecordingCompletion() - upload delayed (rate limit: ") +
                                       oneDecimal(double((now - *m_lastUploadTimestamp).count()) / 1000.0) +
                                       QStringLiteral("s)"));
            // Example with a 2850 ms interval: a last slot at 10.0 s and a completion at 11.0 s
            // give a slot at 12.85 s, and the next utterance then waits until 15.7 s.
            utterance.uploadNotBefore = *m_lastUploadTimestamp + minimumUploadInterval();
        }
        // The slot, not the moment of completion, becomes the reference, so queued utterances stay
        // one interval apart.
        m_lastUploadTimestamp = utterance.uploadNotBefore;
        enqueue(utterance);
        uploadNext();
    }

    // Recording resumes after every completion while monitoring is on, whether the file was kept
    // or removed.
    if (m_active)
        startRecording();
}

void ContinuousSpeechManager::onRecorderFailed(const QUuid &requestId, const QString &reason)
{
    if (!m_current || m_current->requestId != requestId)
        return;
    log(LogLevel::error, QStringLiteral("startRecording() - the recorder failed: ") + reason);
    m_current.reset();
    releaseRecorder();
    // Once monitoring has stopped, a recorder failure is only logged.
    if (m_active)
        stopAfterFailure(reason);
}

void ContinuousSpeechManager::stopAfterFailure(const QString &reason)
{
    (void)reason;
    // A failure after monitoring has stopped shows no dialog, so one run shows it at most once.
    if (!m_active)
        return;
    stopMonitoring();
    m_services.alerts.showErrorDialog(
        DictationError::message(std::nullopt,
                                QCoreApplication::translate("ContinuousSpeechManager",
                                                            "The recording could not be started. Please check your "
                                                            "microphone.")),
        std::nullopt, true, false);
    // Lets the owner learn that monitoring ended on its own; the callback is optional.
    if (m_services.stoppedByFailure)
        m_services.stoppedByFailure();
}

void ContinuousSpeechManager::releaseRecorder()
{
    // The recorder is in the middle of its own callback: let it return first.
    if (m_recorder)
        QTimer::singleShot(0, this, [recorder = std::shared_ptr<DictationRecorder>(std::move(m_recorder))] {});
}

void ContinuousSpeechManager::removeFile(const QString &filePath, const QString &why)
{
    log(LogLevel::info, QStringLiteral("onRecordingCompletion() - ") + why + QStringLiteral(", file removed: ") +
                            QFileInfo(filePath).fileName());
    // Deleted through the recorder factory, which only logs a failed removal.
    m_services.recorders.removeRecording(filePath);
}

void ContinuousSpeechManager::enqueue(const Utterance &utterance)
{
    m_queue.push_back(utterance);
    // Above kMaxWaitingUploads waiting utterances, the oldest one that may not hold speech is
    // removed. If every waiting one may hold speech, the queue grows.
    if (m_queue.size() <= kMaxWaitingUploads)
        return;
    // A slow server must not let the silence pile up before the next words; spoken ones always wait.
    const auto silent =
        std::find_if(m_queue.begin(), m_queue.end(), [](const Utterance &u) { return !u.mayHoldSpeech(); });
    if (silent == m_queue.end())
        return;
    const QString filePath = silent->filePath;
    m_queue.erase(silent);
    removeFile(filePath, QStringLiteral("no voice detected while uploads were waiting"));
}

void ContinuousSpeechManager::uploadNext()
{
    // One upload at a time; the next one is started from the finished callback.
    if (m_uploading || m_queue.empty())
        return;
    const auto wait = m_queue.front().uploadNotBefore - m_services.clock.now();
    if (wait > std::chrono::milliseconds::zero()) {
        // While monitoring, every level buffer calls uploadNext, so the timer is only needed once
        // the levels have stopped.
        if (!m_active)
            m_rateLimitTimer.start(wait);
        return;
    }
    // The front utterance is due now, so a pending rate-limit wait is no longer needed.
    m_rateLimitTimer.stop();
    const Utterance utterance = m_queue.front();
    m_queue.pop_front();
    m_uploading = true;

    TranscriptionUploader &uploader = *m_services.uploader;
    TranscriptionUploadRequest request;
    request.filePath = utterance.filePath;
    request.requestId = utterance.requestId;
    // No explicit code, so the uploader falls back to its stored language list.
    request.languages = uploader.inputLanguageCodes(std::nullopt);
    request.diarization = false;
    TranscriptionUploader::Callbacks callbacks;
    callbacks.result = [this, utterance](const std::optional<QVariantMap> &result, std::optional<qint64> statusCode,
                                         const std::optional<DictationError> &error) {
        handleResult(utterance, result, statusCode, error);
    };
    callbacks.finished = [this] {
        // The upload flag clears only here, so the next queued utterance starts only after the
        // uploader calls finished.
        m_uploading = false;
        uploadNext();
    };
    uploader.uploadRecording(request, std::move(callbacks));
}

void ContinuousSpeechManager::handleResult(const Utterance &utterance, const std::optional<QVariantMap> &result,
                                           std::optional<qint64> statusCode, const std::optional<DictationError> &error)
{
    const std::optional<QString> text = textValue(result, QStringLiteral("text"));
    const std::optional<QString> language = textValue(result, QStringLiteral("language"));
    // Success needs both a text and a language. Otherwise the error, or an unknown-result error,
    // is reported.
    if (text && language) {
        if (text->trimmed().isEmpty()) {
            // A blank transcript removes its file and leaves no history entry and no paste.
            removeFile(utterance.filePath, QStringLiteral("empty transcript"));
            return;
        }
        m_services.settings.setLastDetectedLanguageCode(*language);
        m_services.history.log(HistoryManagerLogLevel::success, *text, utterance.filePath, utterance.requestId);
        // Paste is optional; without it the text still reaches the history.
        if (m_services.paste)
            m_services.paste(*text);
        return;
    }
    if (error) {
        log(LogLevel::error, QStringLiteral("uploadAndProcessAudio() - error: ") + error->debugDescription);
        m_services.history.log(HistoryManagerLogLevel::error, error->localizedDescription, utterance.filePath,
                               utterance.requestId);
        // The error is shown, but monitoring is not stopped, so dictation goes on.
        m_services.alerts.showErrorDialog(*error, statusCode, false, false);
        return;
    }
    log(LogLevel::warning, QStringLiteral("uploadAndProcessAudio() - unknown result: <privatized>"));
    const DictationError unknown = DictationError::localized(
        m_services.appState.internetAvailable() ? ODLLocalizedError::unknownError : ODLLocalizedError::networkError);
    m_services.history.log(HistoryManagerLogLevel::error, unknown.localizedDescription, utterance.filePath,
                           utterance.requestId);
    m_services.alerts.showErrorDialog(unknown, statusCode, false, false);
}
