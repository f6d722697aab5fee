/*
 * Turns a typed, dropped or freshly recorded audio file into a transcript shown in one of three
 * panes, and reports failures to the error row, a sound, the history and an alert. Each file
 * becomes a shared Run. It is first hashed on a worker thread, then uploaded and transcribed
 * through AudioUploadManager, and each stage's ended flag drops late or repeated callbacks.
 * m_uploadingRuns holds runs until their upload ends, and m_transcriptionTask holds the run whose
 * transcription keeps the window busy. Recording goes through capture(), and a generation counter
 * decides whether a stop's late answer still hands its files to the pipeline. Environment hooks,
 * when set, take the place of the shared sound, history, alert, capture and network services.
 */
#include "files/FilesMenuViewModel.h"

#include "audio/AudioPlatform.h"
#include "audio/RecordingPathHelper.h"
#include "audio/ScreenCaptureKitManager.h"
#include "audio/SoundHelper.h"
#include "audio/media/MediaFile.h"
#include "core/Localization.h"
#include "core/LogManager.h"
#include "core/ODLLocalizedError.h"
#include "core/UserDefaults.h"
#include "core/alerts/ErrorAlerts.h"
#include "core/diagnostics/FileManager.h"
#include "core/store/HistoryManager.h"
#include "files/FileValidation.h"
#include "platform/AudioSources.h"
#include "transcription/AudioUploadManager.h"
#include "transcription/UploadError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

namespace {

void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}

// Formats an id without braces and in upper case, for the recording start log line.
QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Gives the status for log lines, for example 404 gives "404", and no status gives "nil".
QString statusText(std::optional<qint64> status)
{
    return status ? QString::number(*status) : QStringLiteral("nil");
}

// Builds the alert from the error's source: a localized error first, then a plain message,
// otherwise from the error's own code and descriptions.
AlertError alertFor(const UploadError &error)
{
    if (const auto *localized = std::get_if<ODLLocalizedError>(&error.source))
        return AlertError::from(*localized);
    if (const auto *message = std::get_if<ODLStringError>(&error.source))
        return AlertError::from(*message);
    return AlertError{error.code, error.localizedDescription, error.debugDescription};
}

// True for systemOnly and both; only then does recordingModeChanged check whether the computer's
// audio can be captured.
bool includesSystemAudio(FilesMenuRecordingMode mode)
{
    return mode == FilesMenuRecordingMode::systemOnly || mode == FilesMenuRecordingMode::both;
}

// One tick a second, so the shown duration moves in whole seconds.
constexpr int kRecordingTimerIntervalMs = 1000;

} // namespace

// One file on its way through upload and transcription. Each stage's wait ends once.
struct FilesMenuViewModel::Run {
    // Compared with m_lastLocallyInitiatedRequestID to tell whether this run is still the latest;
    // also tags its history entries.
    QUuid requestId;
    QString path;
    QString fileName;
    // Empty when the digest gave no value; the same text goes to both the upload and the
    // transcription.
    QString fileHash;
    TranscriptReceiver receiver = TranscriptReceiver::editor;
    // Called by endTranscriptionWait on a later event-loop turn, so only a run that reached its
    // transcription stage calls it.
    std::function<void()> onComplete;
    // The digest being computed; none once it has ended or was cancelled.
    QPointer<QFutureWatcher<std::optional<QString>>> hashing;
    // Set by the first uploadEnded call; hashingEnded checks it so a digest finishing after a
    // cancel starts no upload.
    bool uploadEnded = false;
    // Set by endTranscriptionWait; later progress or completion callbacks for this run return at
    // once.
    bool transcriptionEnded = false;
    // Set only by cancelTranscription on the run in m_transcriptionTask.
    bool cancelled = false;
};

FilesMenuViewModel::FilesMenuViewModel(AudioUploadManager &uploadManager, FilesMenuEnvironment environment,
                                       QObject *parent)
    : QObject(parent), m_uploadManager(uploadManager), m_environment(std::move(environment))
{
    // The manager's task changes what hasUploadTask answers, and so isUploading and isProcessing;
    // the flag is synced before the state signal.
    connect(&m_uploadManager, &AudioUploadManager::uploadTaskChanged, this, [this] {
        syncProcessingFlag();
        emit stateChanged();
    });
    connect(&m_uploadManager, &AudioUploadManager::uploadProgressChanged, this, &FilesMenuViewModel::stateChanged);
    // setRecordingMode only writes the default, so a mode change, from this window or elsewhere,
    // reaches recordingModeChanged through this signal.
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String(kRecordingModeKey))
            recordingModeChanged();
    });
    m_recordingTimer.setInterval(kRecordingTimerIntervalMs);
    // For example, after 2500 ms the duration reads 2.5; a start time invalidated by a stop or
    // cancel stops the timer on its next tick.
    connect(&m_recordingTimer, &QTimer::timeout, this, [this] {
        if (!m_recordingStartTime.isValid()) {
            m_recordingTimer.stop();
            return;
        }
        m_currentRecordingDuration = static_cast<double>(m_recordingStartTime.elapsed()) / 1000.0;
        emit stateChanged();
    });
}

// Stopping with an empty callback ends the capture without handing its files to a pipeline that is
// going away.
FilesMenuViewModel::~FilesMenuViewModel()
{
    // A digest still running stops reading; its result has nowhere to go.
    for (const std::shared_ptr<Run> &run : std::as_const(m_uploadingRuns)) {
        if (run->hashing)
            run->hashing->cancel();
    }
    if (m_isRecording)
        capture().stopRecording({});
}

// MARK: - Intake

void FilesMenuViewModel::setFilePath(const QString &path)
{
    // The same text returns early; submitFilePath is the way to run the submit step again for it.
    if (path == m_filePath)
        return;
    m_filePath = path;
    emit stateChanged();
    if (!path.isEmpty())
        emit filesTabRequested();
    // Clearing to an empty path also reaches the submit step, which then only clears the error and
    // resets the missing-file state.
    submitFilePath();
}

void FilesMenuViewModel::submitFilePath()
{
    emit activationRequested();
    // The old error goes first; the validation below may set a new one.
    setError(QString(), std::nullopt);
    if (m_filePath.isEmpty()) {
        // An empty path counts as existing, so no missing-file hint shows.
        setFileExists(true);
        return;
    }
    // Only a valid path starts a run, and its transcript goes to the editor pane.
    if (isFileValidForTranscription(m_filePath)) {
        setFileExists(true);
        processFileFromPath(m_filePath, TranscriptReceiver::editor);
        return;
    }
    // Both a missing file and an unsupported one end here; only the unsupported one has also set
    // an error.
    setFileExists(false);
}

void FilesMenuViewModel::clearFilePath()
{
    setFilePath(QString());
    // A cleared path stops its run, also before the upload has started.
    cancelUploadStage();
}

void FilesMenuViewModel::fileImportFailed(const QString &description)
{
    playEventSound(QStringLiteral("Basso"));
    setError(description, std::nullopt);
    log(LogLevel::error, QStringLiteral("FilesMenuView().fileImporter{} - error: ") + description);
}

void FilesMenuViewModel::openImporter()
{
    // Resets only when set, so no needless state signal is sent.
    if (!m_hasUsedRecordingFeature)
        return;
    m_hasUsedRecordingFeature = false;
    emit stateChanged();
}

// MARK: - Pipeline

bool FilesMenuViewModel::isFileValidForTranscription(const QString &path)
{
    const FileValidation::Result result = FileValidation::check(path);
    // A missing file is only logged; the caller's fileExists flag shows it. An unsupported
    // extension also sets the error and plays a sound.
    switch (result.verdict) {
    case FileValidation::Verdict::missing:
        log(LogLevel::warning, QStringLiteral("isFileValidForTranscription - file does not exist: ") + path);
        return false;
    case FileValidation::Verdict::unsupported:
        setError(localized("Only audio and video files are supported."), std::nullopt);
        playEventSound(QStringLiteral("Basso"));
        log(LogLevel::warning,
            QStringLiteral("isFileValidForTranscription - unsupported extension: ") + result.extension);
        return false;
    case FileValidation::Verdict::valid:
        return true;
    }
    // Reached only for a verdict outside the listed cases.
    return false;
}

void FilesMenuViewModel::processFileFromPath(const QString &path, TranscriptReceiver receiver,
                                             std::function<void()> onComplete)
{
    // The network check runs only when the hook is set. Offline, no run is made: no request id, no
    // history entry, only the error row, sound and log.
    if (m_environment.internetAvailable && !m_environment.internetAvailable()) {
        playEventSound(QStringLiteral("Basso"));
        const QString text = errorDescription(ODLLocalizedError::networkError);
        setError(text, std::nullopt);
        log(LogLevel::error, QStringLiteral("processFileFromPath{} - error: ") + text);
        return;
    }
    // Empties the target pane before the stream appends its lines to it.
    setText(receiver, QString());

    auto run = std::make_shared<Run>();
    run->requestId = QUuid::createUuid();
    run->path = path;
    run->fileName = QFileInfo(path).fileName();
    run->receiver = receiver;
    run->onComplete = std::move(onComplete);
    // The new run is the latest from here, so progress and results of older runs still under way
    // are dropped.
    m_lastLocallyInitiatedRequestID = run->requestId;
    if (m_environment.requestInitiated)
        m_environment.requestInitiated(run->requestId);
    log(LogLevel::info, QStringLiteral("processFileFromPath{} - Starting upload for file: ") + run->fileName);

    // The upload row shows from here: the digest of a large file takes a while, and Cancel ends it.
    m_uploadingRuns.append(run);
    // m_uploadingRuns is no longer empty, so isUploading turns true and processingChanged fires if
    // it was idle.
    syncProcessingFlag();
    emit stateChanged();

    // The digest reads the whole file: off the GUI thread, streamed, given up when cancelled.
    auto *watcher = new QFutureWatcher<std::optional<QString>>(this);
    run->hashing = watcher;
    // The lambda holds the shared Run, keeping it alive until the digest ends.
    connect(watcher, &QFutureWatcher<std::optional<QString>>::finished, this, [this, watcher, run] {
        watcher->deleteLater();
        // A cancelled digest has already ended its run.
        if (watcher->isCanceled() || watcher->future().resultCount() == 0)
            return;
        hashingEnded(run, watcher->result());
    });
    // The worker gets a predicate that reads the promise's cancel state; a cancel through the
    // watcher makes that predicate true.
    watcher->setFuture(QtConcurrent::run(
        [](QPromise<std::optional<QString>> &promise, const QString &filePath) {
            promise.addResult(FileManager::sha256Hash(filePath, [&promise] { return promise.isCanceled(); }));
        },
        path));
}

// Clears the watcher pointer first, so cancelUploadStage treats the run as one with the upload
// manager from now on.
void FilesMenuViewModel::hashingEnded(const std::shared_ptr<Run> &run, const std::optional<QString> &fileHash)
{
    run->hashing = nullptr;
    // A run whose upload stage was already ended by a cancel does not upload.
    if (run->uploadEnded)
        return;
    // A missing digest goes on as an empty hash; the upload still starts.
    run->fileHash = fileHash.value_or(QString());
    startUpload(run);
}

void FilesMenuViewModel::startUpload(const std::shared_ptr<Run> &run)
{
    // The upload answer may come after this view model is gone; the guard drops it then.
    QPointer<FilesMenuViewModel> self(this);
    m_uploadManager.uploadFile(run->path, run->fileName, run->fileHash, speakerSeparation(),
                               [self, run](const std::optional<QString> &fileId, std::optional<qint64> status,
                                           const std::optional<UploadError> &error) {
                                   if (self)
                                       self->uploadEnded(run, fileId, status, error);
                               });
}

// Runs still being hashed are ended here with the cancellation error; runs already with the
// manager are left to the manager's cancel, whose answer ends them.
void FilesMenuViewModel::cancelUploadStage()
{
    // Iterates a copy because uploadEnded removes runs from m_uploadingRuns during the loop.
    const auto runs = m_uploadingRuns;
    for (const std::shared_ptr<Run> &run : runs) {
        if (!run->hashing)
            continue; // with the upload manager, whose cancel reports it
        run->hashing->cancel();
        // Cleared before reporting; the watcher's finished handler then sees the cancel and does
        // nothing.
        run->hashing = nullptr;
        log(LogLevel::info, QStringLiteral("processFileFromPath{} - upload cancelled while the file was read"));
        // The cancellation goes through the same failure report as a server error: error row,
        // sound, history entry and alert.
        uploadEnded(run, std::nullopt, std::nullopt, AudioUploadManager::cancellationError());
    }
    // Called even when no run was being hashed.
    m_uploadManager.cancelUpload();
}

void FilesMenuViewModel::uploadEnded(const std::shared_ptr<Run> &run, const std::optional<QString> &fileId,
                                     std::optional<qint64> status, const std::optional<UploadError> &error)
{
    // Only the first ending counts, for example a cancel followed by the manager's own answer for
    // the same run.
    if (run->uploadEnded)
        return;
    run->uploadEnded = true;
    // Left after the outcome is in place, so a transcription that follows keeps the window busy.
    const auto leaveUploadStage = qScopeGuard([this, run] {
        m_uploadingRuns.removeAll(run);
        syncProcessingFlag();
        emit stateChanged();
    });
    log(LogLevel::info, QStringLiteral("processFileFromPath() - statusCode: ") + statusText(status));
    // An error wins over a file id that came with it.
    if (error) {
        // Reported once: the row keeps the status code, one history entry, one alert.
        reportFailure(error->localizedDescription, status, *run, alertFor(*error));
        return;
    }
    // No error and no file id still counts as a failed upload, with the generic upload error.
    if (!fileId) {
        reportFailure(errorDescription(ODLLocalizedError::uploadFailedError), status, *run,
                      AlertError::from(ODLLocalizedError::uploadFailedError));
        return;
    }
    log(LogLevel::info, QStringLiteral("processFileFromPath{} - File uploaded successfully with UUID: ") + *fileId);
    setIsTranscribing(true);
    // Marks this run as the one cancelTranscription cancels and the one that holds the
    // transcription state.
    m_transcriptionTask = run;
    QPointer<FilesMenuViewModel> self(this);
    m_uploadManager.transcribeFile(
        *fileId, run->fileHash, speakerSeparation(),
        [self, run](const QString &progressText) {
            if (self)
                self->transcriptionProgress(run, progressText);
        },
        [self, run](const std::optional<QString> &text, std::optional<qint64> status,
                    const std::optional<UploadError> &error) {
            if (self)
                self->transcriptionEnded(run, text, status, error);
        });
}

void FilesMenuViewModel::transcriptionProgress(const std::shared_ptr<Run> &run, const QString &progressText)
{
    if (run->transcriptionEnded)
        return;
    // Only the latest locally started run may write into a pane.
    const bool latest = m_lastLocallyInitiatedRequestID == run->requestId;
    // A live run appends each line; for example pane "a" and line "b" give "a\nb", and an empty
    // pane gives "\nb", trimmed to "b".
    if (!run->cancelled && m_isTranscribing) {
        // A run that is no longer the latest would mix its lines into the newer run's pane.
        if (latest) {
            QString text = this->text(run->receiver) + QLatin1Char('\n') + progressText;
            setText(run->receiver, text.trimmed());
        }
        return;
    }
    // A cancelled run, or one whose busy state was cleared, ends its wait on the first progress;
    // it gives up the transcription state only if it still holds it.
    if (m_transcriptionTask == run) {
        m_transcriptionTask.reset();
        setIsTranscribing(false);
    }
    log(LogLevel::info, QStringLiteral("processFileFromPath() - Transcription task was cancelled during progress."));
    // Ended here, the run's later completion is dropped by the transcriptionEnded check.
    endTranscriptionWait(run);
}

void FilesMenuViewModel::transcriptionEnded(const std::shared_ptr<Run> &run, const std::optional<QString> &text,
                                            std::optional<qint64> status, const std::optional<UploadError> &error)
{
    if (run->transcriptionEnded)
        return;
    // The transcript itself is never written to the log, only whether one came.
    log(LogLevel::info, QStringLiteral("onCompletion() - Transcription complete - text: ") +
                            (text ? QStringLiteral("<privatized>") : QStringLiteral("??")) +
                            QStringLiteral(" - error: ") +
                            (error ? error->localizedDescription : QStringLiteral("??")));
    const bool latest = m_lastLocallyInitiatedRequestID == run->requestId;
    if (run->cancelled || !latest) {
        // A dropped run gives up the transcription state only when it still holds it; a newer
        // run's own state stays.
        if (m_transcriptionTask == run) {
            m_transcriptionTask.reset();
            setIsTranscribing(false);
        }
        log(LogLevel::info, QStringLiteral("processFileFromPath() - Transcription task was cancelled on completion."));
        endTranscriptionWait(run);
        return;
    }
    // Only the latest uncancelled run reaches here and clears the busy state.
    setIsTranscribing(false);
    if (error) {
        // Transcription failures pass no alert: only the error row, sound, log and history entry.
        reportFailure(error->localizedDescription, status, *run, std::nullopt);
    } else if (text) {
        // The final text replaces the pane, including the progress lines streamed into it.
        setText(run->receiver, *text);
        writeHistory(HistoryManagerLogLevel::success, *text, run->path, run->requestId);
        log(LogLevel::info, QStringLiteral("Transcription completed: <privatized>"));
    } else {
        // No error and no text counts as a failed transcription.
        reportFailure(errorDescription(ODLLocalizedError::transcriptionFailedError), status, *run, std::nullopt);
    }
    endTranscriptionWait(run);
}

// The ended flag is set at once so later callbacks stop. Clearing the task and calling onComplete
// wait for the next event-loop turn, after the current callback has returned.
void FilesMenuViewModel::endTranscriptionWait(const std::shared_ptr<Run> &run)
{
    run->transcriptionEnded = true;
    QTimer::singleShot(0, this, [this, run] {
        // A newer run may already hold the task by then; its state stays.
        if (m_transcriptionTask == run)
            m_transcriptionTask.reset();
        if (run->onComplete)
            run->onComplete();
    });
}

// Every failure sets the error row, plays a sound, logs and writes a history entry; the alert
// shows only when one is given, through the hook if set, otherwise through the error dialog.
void FilesMenuViewModel::reportFailure(const QString &message, std::optional<qint64> statusCode, const Run &run,
                                       const std::optional<AlertError> &alert)
{
    setError(message, statusCode);
    playEventSound(QStringLiteral("Basso"));
    log(LogLevel::error, QStringLiteral("processFileFromPath{} - error: ") + message +
                             QStringLiteral(", statusCode: ") + statusText(statusCode));
    writeHistory(HistoryManagerLogLevel::error, message, run.path, run.requestId);
    if (alert) {
        if (m_environment.showError)
            m_environment.showError(*alert, statusCode);
        else
            AppHelpers::showErrorDialog(*alert, statusCode, false, false);
    }
}

void FilesMenuViewModel::cancelTranscription()
{
    // Clearing the busy state first makes the run's next progress callback end its wait, even
    // before its completion comes.
    setIsTranscribing(false);
    if (m_transcriptionTask)
        m_transcriptionTask->cancelled = true;
    // Stops reading at once; the streams of older runs, whose results would be dropped, end too.
    m_uploadManager.cancelFileTranscriptions();
}

void FilesMenuViewModel::cancelUpload()
{
    cancelUploadStage();
}

// MARK: - Recording

FilesMenuRecordingMode FilesMenuViewModel::recordingMode() const
{
    // The mode is stored as its raw string; an absent or unknown value reads as microphoneOnly.
    return fromRawValue<FilesMenuRecordingMode>(
               UserDefaults::standard().stringValue(QString::fromLatin1(kRecordingModeKey)))
        .value_or(FilesMenuRecordingMode::microphoneOnly);
}

void FilesMenuViewModel::setRecordingMode(FilesMenuRecordingMode mode)
{
    if (m_isRecording)
        return; // the mode of the start is the mode of the stop
    // The write comes back through UserDefaults::valueChanged to recordingModeChanged.
    UserDefaults::standard().setValue(QString::fromLatin1(kRecordingModeKey), rawValue(mode));
}

void FilesMenuViewModel::recordingModeChanged()
{
    // Any mode change counts as use of the recording feature; appeared restores the flag
    // afterwards.
    m_hasUsedRecordingFeature = true;
    const FilesMenuRecordingMode mode = recordingMode();
    if (!includesSystemAudio(mode)) {
        m_shouldShowScreenCaptureWarning = false;
    } else {
        // Uses the hook when set, otherwise counts the computer's audio as available when the
        // default sink has a monitor name.
        const bool available = m_environment.systemAudioAvailable
                                   ? m_environment.systemAudioAvailable()
                                   : !AudioPlatform::shared().sources().defaultSinkMonitorName().isEmpty();
        log(LogLevel::info, QStringLiteral("FilesMenuView{} - Screen & System Audio Recording access: ") +
                                (available ? QStringLiteral("true") : QStringLiteral("false")));
        m_shouldShowScreenCaptureWarning = !available;
    }
    emit stateChanged();
}

void FilesMenuViewModel::appeared()
{
    log(LogLevel::info, QStringLiteral("FilesMenuView.onAppear{} - micAndSysRecordingAvailable: true"));
    emit activationRequested();
    log(LogLevel::info, QStringLiteral("FilesMenuView.onAppear{} - dynamicAllowedContentTypes: ") +
                            FileValidation::nameFilters().join(QLatin1Char(' ')));
    // recordingModeChanged sets the use flag; keeping the earlier value means an appearance alone
    // does not count as use.
    const bool hadUsed = m_hasUsedRecordingFeature;
    recordingModeChanged();
    m_hasUsedRecordingFeature = hadUsed;
    emit stateChanged();
}

void FilesMenuViewModel::startStopRecording()
{
    if (m_isRecording)
        stopRecording();
    else
        startRecording();
}

void FilesMenuViewModel::startRecording()
{
    const FilesMenuRecordingMode mode = recordingMode();
    // With mode none, no capture starts and no state changes.
    if (mode == FilesMenuRecordingMode::none)
        return;
    m_isRecording = true;
    // A new generation makes stop answers of earlier recordings be ignored.
    ++m_recordingGeneration;
    m_micRecordingPath.clear();
    m_sysRecordingPath.clear();
    // Both recording panes are emptied before the new capture.
    setText(TranscriptReceiver::microphone, QString());
    setText(TranscriptReceiver::system, QString());
    m_recordingStartTime.start();
    m_currentRecordingDuration = 0;
    m_recordingTimer.start();
    m_hasUsedRecordingFeature = true;
    // Clears the path field, which also runs the submit step and clears the error row; runs under
    // way are not cancelled.
    setFilePath(QString());

    // Only the second path of the pair is used for the capture.
    const QString path = RecordingPathHelper::newRecordingPaths(QDateTime::currentDateTime()).second;
    const QUuid requestId = QUuid::createUuid();
    // The recording's id becomes the latest, so a global cancel for it resets the recording, and
    // results of older file runs are dropped.
    m_lastLocallyInitiatedRequestID = requestId;
    if (m_environment.requestInitiated)
        m_environment.requestInitiated(requestId);
    log(LogLevel::info, QStringLiteral("recordNewAudioFile() - requestID ") + idText(requestId) +
                            QStringLiteral(" - starting recording to ") + path);
    capture().startRecording(QUrl::fromLocalFile(path), mode);
    syncProcessingFlag();
    emit stateChanged();
}

void FilesMenuViewModel::stopRecording()
{
    // Flags and timer go down at once, while the capture's answer comes later.
    m_isRecording = false;
    m_recordingStartTime.invalidate();
    m_recordingTimer.stop();
    // setRecordingMode refuses while recording, so this is the mode the capture started with.
    const FilesMenuRecordingMode mode = recordingMode();
    // Captured so the answer can check it is still the window's recording.
    const quint64 generation = m_recordingGeneration;
    QPointer<FilesMenuViewModel> self(this);
    capture().stopRecording([self, mode, generation](std::optional<QUrl> microphone, std::optional<QUrl> system) {
        // A cancel or a new recording since the stop: these files are no longer the window's.
        if (self && !self->m_isRecording && self->m_recordingGeneration == generation)
            self->handToPipeline(microphone, system, mode);
    });
    emit stateChanged();
}

void FilesMenuViewModel::handToPipeline(const std::optional<QUrl> &microphone, const std::optional<QUrl> &systemAudio,
                                        FilesMenuRecordingMode mode)
{
    // The mode decides which files go to which pane.
    switch (mode) {
    case FilesMenuRecordingMode::microphoneOnly:
    case FilesMenuRecordingMode::both: {
        const std::optional<QString> path = usableRecording(microphone);
        if (!path) {
            // Without a microphone file the computer's audio still gets its turn.
            if (mode == FilesMenuRecordingMode::both)
                transcribeSecondRecording(systemAudio);
            return;
        }
        m_micRecordingPath = *path;
        emit stateChanged();
        // In mode both, the system file waits until the microphone run's transcription stage has
        // ended; a microphone run that fails in its upload stage never calls it, so the system
        // file is then not transcribed.
        std::function<void()> next;
        if (mode == FilesMenuRecordingMode::both)
            next = [this, systemAudio] { transcribeSecondRecording(systemAudio); };
        processFileFromPath(*path, TranscriptReceiver::microphone, std::move(next));
        return;
    }
    case FilesMenuRecordingMode::systemOnly:
        if (const std::optional<QString> path = usableRecording(systemAudio)) {
            m_sysRecordingPath = *path;
            emit stateChanged();
            processFileFromPath(*path, TranscriptReceiver::system);
        }
        return;
    // A stop in mode none has no files to hand over.
    case FilesMenuRecordingMode::none:
        log(LogLevel::error,
            QStringLiteral("FilesMenuView{} - Recording mode is set to .none, can not succesfully stop recording."));
        return;
    }
}

// A missing URL, a file that fails validation or one without positive duration gives none; an
// unsupported extension also sets the error.
std::optional<QString> FilesMenuViewModel::usableRecording(const std::optional<QUrl> &url)
{
    if (!url)
        return std::nullopt;
    const QString path = url->toLocalFile();
    if (!isFileValidForTranscription(path))
        return std::nullopt;
    const std::optional<double> duration = MediaFile::duration(path);
    // An unknown duration is treated like an empty recording.
    if (!duration || *duration <= 0) {
        log(LogLevel::warning,
            QStringLiteral("FilesMenuView{} - the recording holds no audio, it is not transcribed: ") + path);
        return std::nullopt;
    }
    return path;
}

// The system recording of mode both, transcribed into the system pane.
void FilesMenuViewModel::transcribeSecondRecording(const std::optional<QUrl> &systemAudio)
{
    const std::optional<QString> path = usableRecording(systemAudio);
    if (!path)
        return;
    m_sysRecordingPath = *path;
    emit stateChanged();
    processFileFromPath(*path, TranscriptReceiver::system);
}

void FilesMenuViewModel::handleGlobalCancel(const std::optional<QUuid> &cancelledId)
{
    // Both ids may be empty; two empty optionals compare equal, and then the reset runs too.
    if (cancelledId == m_lastLocallyInitiatedRequestID)
        handleCancelOrClose();
}

// Resets only the recording state and recording paths; file runs in their upload or transcription
// stage go on.
void FilesMenuViewModel::handleCancelOrClose()
{
    log(LogLevel::info, QStringLiteral("handleCancelOrClose()"));
    const bool wasRecording = m_isRecording;
    m_isRecording = false;
    m_recordingStartTime.invalidate();
    m_recordingTimer.stop();
    m_micRecordingPath.clear();
    m_sysRecordingPath.clear();
    if (wasRecording) {
        // The capture ends; its files are not handed over.
        ++m_recordingGeneration;
        capture().stopRecording({});
    }
    emit stateChanged();
}

// Unlike handleCancelOrClose, does nothing when not recording and keeps the recording paths.
void FilesMenuViewModel::handleWindowClosed()
{
    if (!m_isRecording)
        return;
    log(LogLevel::info, QStringLiteral("FilesMenuView{} - the window closed while recording, the capture stops"));
    m_isRecording = false;
    m_recordingStartTime.invalidate();
    m_recordingTimer.stop();
    ++m_recordingGeneration;
    capture().stopRecording({});
    emit stateChanged();
}

// For example 3725.9 seconds truncates to 3725, giving "01:02:05"; zero, negative or NaN input
// gives "00:00:00".
QString FilesMenuViewModel::formattedDuration(double seconds)
{
    const qint64 total = seconds > 0 ? static_cast<qint64>(seconds) : 0;
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600, 2, 10, QLatin1Char('0'))
        .arg((total / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

// MARK: - Result actions

bool FilesMenuViewModel::downloadRecording(const QString &sourcePath, const QString &folder)
{
    // The checks run in order: a missing source, an existing destination, then the copy; the first
    // failure's text is logged.
    const QFileInfo source(sourcePath);
    const QString destination = QDir(folder).filePath(source.fileName());
    QString failure;
    if (!source.isFile())
        failure = QStringLiteral("The file “%1” doesn’t exist.").arg(source.fileName());
    else if (QFileInfo::exists(destination))
        failure = QStringLiteral("“%1” couldn’t be copied because an item with the same name already exists.")
                      .arg(source.fileName());
    else if (QFile file(sourcePath); !file.copy(destination))
        failure = file.errorString();
    // An empty failure text means the copy succeeded.
    if (!failure.isEmpty()) {
        log(LogLevel::error, QStringLiteral("DownloadButton{} - download failed: ") + failure);
        playEventSound(QStringLiteral("Glass"));
        return false;
    }
    playEventSound(QStringLiteral("Purr"));
    return true;
}

// MARK: - State

QString FilesMenuViewModel::text(TranscriptReceiver receiver) const
{
    switch (receiver) {
    case TranscriptReceiver::editor:
        return m_editorText;
    case TranscriptReceiver::microphone:
        return m_microphoneText;
    case TranscriptReceiver::system:
        return m_systemText;
    }
    return {};
}

void FilesMenuViewModel::setText(TranscriptReceiver receiver, const QString &text)
{
    // Any receiver other than editor and microphone writes the system pane.
    QString *target = receiver == TranscriptReceiver::editor       ? &m_editorText
                      : receiver == TranscriptReceiver::microphone ? &m_microphoneText
                                                                   : &m_systemText;
    // An unchanged pane emits no textChanged.
    if (*target == text)
        return;
    *target = text;
    emit textChanged(receiver);
}

bool FilesMenuViewModel::hasUploadTask() const
{
    return m_uploadManager.hasUploadTask();
}

bool FilesMenuViewModel::speakerSeparation() const
{
    // Read fresh at each upload and transcription call, so a change applies to the next stage
    // started.
    return UserDefaults::standard().boolValue(QString::fromLatin1(kSpeakerSeparationKey));
}

void FilesMenuViewModel::setSpeakerSeparation(bool on)
{
    UserDefaults::standard().setValue(QString::fromLatin1(kSpeakerSeparationKey), on);
    emit stateChanged();
}

void FilesMenuViewModel::setError(const QString &message, std::optional<qint64> statusCode)
{
    // The same message and status emit nothing; an empty message with no status clears the row.
    if (m_errorMessage == message && m_errorStatusCode == statusCode)
        return;
    m_errorMessage = message;
    m_errorStatusCode = statusCode;
    emit stateChanged();
}

void FilesMenuViewModel::setIsTranscribing(bool transcribing)
{
    if (m_isTranscribing == transcribing)
        return;
    m_isTranscribing = transcribing;
    syncProcessingFlag();
    emit stateChanged();
}

void FilesMenuViewModel::setFileExists(bool exists)
{
    if (m_fileExistsAtFilePath == exists)
        return;
    m_fileExistsAtFilePath = exists;
    emit stateChanged();
}

// m_lastProcessing starts false and processingChanged fires only on a change; for example an
// upload that hands straight to a transcription stays busy and emits nothing.
void FilesMenuViewModel::syncProcessingFlag()
{
    const bool processing = isProcessing();
    if (processing == m_lastProcessing)
        return;
    m_lastProcessing = processing;
    emit processingChanged(processing);
}

void FilesMenuViewModel::playEventSound(const QString &name) const
{
    if (m_environment.playEventSound)
        m_environment.playEventSound(name);
    else
        SoundHelper::shared().playEventSound(name);
}

void FilesMenuViewModel::writeHistory(HistoryManagerLogLevel level, const QString &message, const QString &filePath,
                                      const QUuid &requestId) const
{
    // The hook gets the plain path; the shared history manager gets it as a file URL.
    if (m_environment.history)
        m_environment.history(level, message, filePath, requestId);
    else
        HistoryManager::shared().log(level, message, QUrl::fromLocalFile(filePath), requestId);
}

ScreenCaptureKitManager &FilesMenuViewModel::capture() const
{
    // The environment's capture manager when set, otherwise the shared one.
    return m_environment.capture ? *m_environment.capture : ScreenCaptureKitManager::shared();
}
