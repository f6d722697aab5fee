/*
 * Records system audio (the default sink's monitor), the microphone, or both, into ".caf" files
 * that sit beside a base path with "_sys.caf" and "_mic.caf" suffixes. All work that touches the
 * shared CaptureStreamsSession is posted to one serial audio worker: starts, stops, refusals and
 * the final cleanup. Completion callbacks are then queued back to the GUI thread. Because the
 * worker runs items in order, a stop issued right after a start sees that start's writers and base
 * path. The session keeps the base path only after a start that fully succeeded, and a stop
 * reports URLs derived from it.
 */
#include "audio/ScreenCaptureKitManager.h"

#include "audio/AudioPlatform.h"
#include "audio/SerialWorker.h"
#include "audio/StreamCaptureAudioOutputWriter.h"
#include "core/LogManager.h"
#include "platform/AudioCapture.h"
#include "platform/AudioSources.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

// Worker-side state: the base path of the running recording and up to two writers.
struct CaptureStreamsSession {
    std::optional<QUrl> recordingPath;
    std::unique_ptr<StreamCaptureAudioOutputWriter> sysStreamOutput;
    std::unique_ptr<StreamCaptureAudioOutputWriter> micStreamOutput;

    void finishAll()
    {
        for (auto *writer : {&sysStreamOutput, &micStreamOutput}) {
            if (*writer) {
                if (auto error = (*writer)->finish())
                    LogManager::shared().log(LogLevel::error,
                                             QStringLiteral("ScreenCaptureKitManager - %1 could not be finished: %2")
                                                 .arg((*writer)->outputURL().fileName(), *error));
                // The writer is reset after finish, so a later finishAll, from a new start, a stop
                // or the destructor, does not finish it twice.
                writer->reset();
            }
        }
    }
};

namespace {

void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}

template <typename Fn> void onGuiThread(Fn fn)
{
    // With no application instance the callback is dropped and never runs.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

QUrl besideBase(const QUrl &basePath, const QString &suffix)
{
    const QFileInfo info(basePath.toLocalFile());
    // A file with a suffix loses only its last suffix: "/r/a.b.caf" with "_mic.caf" gives
    // "/r/a.b_mic.caf". A path with no suffix is kept whole: "/r/a" gives "/r/a_mic.caf".
    const QString base =
        info.suffix().isEmpty() ? info.filePath() : info.path() + QLatin1Char('/') + info.completeBaseName();
    return QUrl::fromLocalFile(base + suffix);
}

} // namespace

ScreenCaptureKitManager &ScreenCaptureKitManager::shared()
{
    // The instance is allocated once and never deleted, so its destructor never runs for the
    // shared manager.
    static ScreenCaptureKitManager *const instance = new ScreenCaptureKitManager(
        AudioPlatform::shared().sources(), AudioPlatform::shared().capture(), SerialWorker::audio());
    return *instance;
}

ScreenCaptureKitManager::ScreenCaptureKitManager(AudioSources &sources, std::shared_ptr<AudioCapture> capture,
                                                 std::shared_ptr<SerialWorker> worker, QObject *parent)
    : QObject(parent), m_worker(std::move(worker)), m_sources(sources), m_capture(std::move(capture)),
      m_session(std::make_shared<CaptureStreamsSession>())
{
    log(LogLevel::info, QStringLiteral("ScreenCaptureKitManager.init()"));
}

ScreenCaptureKitManager::~ScreenCaptureKitManager()
{
    // The lambda holds its own reference to the session, so the writers outlive this object until
    // the worker has finished them.
    m_worker->post([session = m_session] { session->finishAll(); });
}

QUrl ScreenCaptureKitManager::microphoneFileURL(const QUrl &basePath)
{
    return besideBase(basePath, QStringLiteral("_mic.caf"));
}

QUrl ScreenCaptureKitManager::systemAudioFileURL(const QUrl &basePath)
{
    return besideBase(basePath, QStringLiteral("_sys.caf"));
}

void ScreenCaptureKitManager::startRecording(const QUrl &path, FilesMenuRecordingMode mode, StartCompletion done)
{
    const QString prefix = QStringLiteral("ScreenCaptureKitManager.startRecording() - ");
    log(LogLevel::info,
        prefix + QStringLiteral("path: ") + path.toString() + QStringLiteral(" - recordingMode: ") + rawValue(mode));
    // A refusal clears the base path on the worker and then reports false on the GUI thread; it is
    // posted behind any earlier start.
    auto refuse = [this, done](const QString &why) {
        log(LogLevel::error, QStringLiteral("ScreenCaptureKitManager.startRecording() - ") + why);
        // A stop after a refused start must not hand out an earlier recording's files.
        m_worker->post([session = m_session] { session->recordingPath.reset(); });
        if (done)
            onGuiThread([done] { done(false); });
    };

    // Linux has no capture permission: the sound server must answer and offer what is asked for.
    const bool wantsSystem = mode == FilesMenuRecordingMode::systemOnly || mode == FilesMenuRecordingMode::both;
    const bool wantsMic = mode == FilesMenuRecordingMode::microphoneOnly || mode == FilesMenuRecordingMode::both;
    const QString monitor = m_sources.defaultSinkMonitorName();
    // These checks run before the mode check, so mode none with no ready sound server is reported
    // as a permission failure.
    if (!m_sources.isReady() || (wantsSystem && monitor.isEmpty())) {
        refuse(QStringLiteral("Screen & System Audio Recording permission denied"));
        return;
    }
    if (mode == FilesMenuRecordingMode::none) {
        refuse(QStringLiteral(".none mode is not valid for recording"));
        return;
    }
    if (!path.isLocalFile()) {
        refuse(QStringLiteral("failed: not a local file path: ") + path.toString());
        return;
    }
    QPointer<ScreenCaptureKitManager> self(this);
    m_worker->post([session = m_session, capture = m_capture, worker = m_worker.get(), path, wantsSystem, wantsMic,
                    monitor, done] {
        // A second start without a stop: complete what ran before.
        session->finishAll();
        session->recordingPath.reset();
        std::optional<QString> failure;
        // The system writer starts first; the microphone writer is only attempted when the system
        // writer started or was not wanted.
        if (wantsSystem) {
            session->sysStreamOutput =
                std::make_unique<StreamCaptureAudioOutputWriter>(systemAudioFileURL(path), *worker);
            failure = session->sysStreamOutput->start(*capture, monitor, QStringLiteral("System audio"));
        }
        if (!failure && wantsMic) {
            session->micStreamOutput =
                std::make_unique<StreamCaptureAudioOutputWriter>(microphoneFileURL(path), *worker);
            failure = session->micStreamOutput->start(*capture, QString(), QStringLiteral("Microphone"));
        }
        // On failure, every writer that was created is discarded, and the base path stays reset,
        // so a later stop reports no URLs.
        if (failure) {
            log(LogLevel::error, QStringLiteral("ScreenCaptureKitManager.startRecording() - failed: ") + *failure);
            // Nothing half-started stays running or on disk.
            for (auto *writer : {&session->sysStreamOutput, &session->micStreamOutput}) {
                if (*writer) {
                    (*writer)->discard();
                    writer->reset();
                }
            }
        } else {
            session->recordingPath = path;
            log(LogLevel::info, QStringLiteral("ScreenCaptureKitManager.startRecording() - Started ScreenCaptureKit "
                                               "audio recording to ") +
                                    path.toString());
        }
        if (done)
            onGuiThread([done, started = !failure] { done(started); });
    });
}

void ScreenCaptureKitManager::stopRecording(StopCompletion done)
{
    m_worker->post([session = m_session, done] {
        // System first, then microphone; each file is complete before anyone hears of it.
        session->finishAll();
        log(LogLevel::info, QStringLiteral("ScreenCaptureKitManager.stopRecording() - Recording stopped"));
        std::optional<QUrl> mic;
        std::optional<QUrl> sys;
        // The base path is not cleared here, so a second stop with no start in between reports the
        // same URLs again.
        if (!session->recordingPath) {
            log(LogLevel::error, QStringLiteral("ScreenCaptureKitManager.stopRecording() - Failed to construct output "
                                                "file paths (base path missing)"));
        } else {
            mic = microphoneFileURL(*session->recordingPath);
            sys = systemAudioFileURL(*session->recordingPath);
        }
        if (done)
            onGuiThread([done, mic, sys] { done(mic, sys); });
    });
}
