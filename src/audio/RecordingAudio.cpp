#include "audio/RecordingAudio.h"

#include "audio/AudioHooks.h"
#include "audio/AudioPlatform.h"
#include "audio/RecordingSession.h"
#include "audio/SerialWorker.h"
#include "audio/media/RecordingFormat.h"
#include "core/LogManager.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}

QString powerText(const std::optional<float> &value)
{
    return value ? QString::number(double(*value)) : QStringLiteral("nil");
}

// The stop waits at most this long for samples the server still holds, so the file reaches the stop.
constexpr auto kTailWait = std::chrono::milliseconds(60);
constexpr auto kStartTimeout = std::chrono::seconds(5);

// Runs `fn` on the GUI thread later, unless the application is gone.
template <typename Fn> void onGuiThread(Fn fn)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

} // namespace

RecordingAudio::RecordingAudio(const QString &path, QObject *parent)
    : RecordingAudio(path, AudioPlatform::shared().capture(), SerialWorker::audio(), parent)
{
}

RecordingAudio::RecordingAudio(const QString &path, std::shared_ptr<AudioCapture> capture,
                               std::shared_ptr<SerialWorker> worker, QObject *parent)
    : QObject(parent), m_url(QUrl::fromLocalFile(path)), m_worker(std::move(worker)),
      m_session(std::make_shared<RecordingSession>())
{
    m_session->path = path;
    m_session->capture = std::move(capture);
}

RecordingAudio::~RecordingAudio()
{
    // Work items still queued see the owner gone; a recording still running is finished so its file
    // stays readable, without a completion.
    m_session->ownerGone = true;
    m_worker->post([session = m_session] {
        if (session->stream) {
            session->stream->stop();
            session->stream.reset();
        }
        session->recording = false;
        if (session->writer) {
            session->writer->finish();
            session->writer.reset();
        }
    });
}

void RecordingAudio::record(const QUuid &requestID, const TimeElapsed &stopwatch)
{
    const QString id = requestID.toString(QUuid::WithoutBraces);
    log(LogLevel::info, QStringLiteral("record() - requestID: ") + id);
    std::weak_ptr<RecordingSession> weak = m_session;
    QPointer<RecordingAudio> owner(this);
    m_session->recordCalled = std::chrono::steady_clock::now();
    m_worker->post([weak, owner, id, stopwatch] {
        auto session = weak.lock();
        if (!session || session->ownerGone) {
            log(LogLevel::error, QStringLiteral("record() - requestID: ") + id +
                                     QStringLiteral(" - self is nil, recording not possible, this is an error!"));
            return;
        }
        log(LogLevel::info, QStringLiteral("record() - requestID: ") + id + QStringLiteral(" - preparing recording"));

        // prepare(): a new writer for the file, replacing an earlier one.
        if (session->stream) {
            session->stream->stop();
            session->stream.reset();
        }
        session->writer.reset();
        session->writer = std::make_unique<OpusCafWriter>();
        if (auto error = session->writer->open(session->path, RecordingFormat::kSampleRate)) {
            log(LogLevel::error, QStringLiteral("record() - requestID: ") + id +
                                     QStringLiteral(" - self.prepare() error: ") + error->message);
            session->writer.reset();
        }
        session->meter.reset();
        log(LogLevel::info, QStringLiteral("record() - requestID: ") + id +
                                QStringLiteral(" - preparing finished in ") +
                                QString::asprintf("%.3f", stopwatch.elapsedSeconds()) +
                                QStringLiteral("s - ++++ start recording with AVAudioRecorder ++++"));

        QString result = QStringLiteral("nil");
        if (session->writer) {
            RecordingSession *raw = session.get();
            AudioCapture::Request request;
            request.sampleRate = RecordingFormat::kSampleRate;
            request.streamName = QStringLiteral("Dictation");
            auto started = session->capture->start(
                request,
                [raw](std::span<const float> samples) {
                    if (raw->firstSampleMicros < 0)
                        raw->firstSampleMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                                                     std::chrono::steady_clock::now() - raw->recordCalled)
                                                     .count();
                    if (!raw->writeError) {
                        if (auto error = raw->writer->write(samples))
                            raw->writeError = error->message;
                    }
                    raw->meter.add(samples);
                    raw->samplesCaptured += (long long)samples.size();
                    raw->progress.notify_all();
                },
                [raw](const QString &reason) {
                    raw->streamFailed = true;
                    raw->recording = false;
                    log(LogLevel::error, QStringLiteral("RecordingAudio - the capture stream ended: ") + reason);
                },
                kStartTimeout);
            if (auto *stream = std::get_if<std::unique_ptr<AudioCaptureStream>>(&started)) {
                session->stream = std::move(*stream);
                session->streamStarted = std::chrono::steady_clock::now();
                session->recording = true;
                result = QStringLiteral("true");
            } else {
                log(LogLevel::error, QStringLiteral("record() - requestID: ") + id +
                                         QStringLiteral(" - the sound server refused the recording: ") +
                                         std::get<QString>(started));
                session->writer.reset(); // removes the empty file
                result = QStringLiteral("false");
            }
        }
        log(LogLevel::info, QStringLiteral("record() - requestID: ") + id + QStringLiteral(" - result: ") + result);

        if (!session->recording && !session->completed.exchange(true)) {
            // A start that failed ends here, so the owner can end its request.
            onGuiThread([owner] {
                if (owner)
                    owner->deliverCompletion(false);
            });
        }
    });
}

void RecordingAudio::stop()
{
    std::weak_ptr<RecordingSession> weak = m_session;
    QPointer<RecordingAudio> owner(this);
    m_worker->post([weak, owner] {
        auto session = weak.lock();
        const bool alive = session && !session->ownerGone;
        const bool hasRecorder = alive && session->writer;
        std::optional<float> average;
        std::optional<float> peak;
        if (hasRecorder) {
            session->meter.update();
            average = session->meter.averagePower();
            session->meter.update();
            peak = session->meter.peakPower();
        }
        log(LogLevel::info, QStringLiteral("RecordingAudio.stop() - averagePower: ") + powerText(average) +
                                QStringLiteral(" / peakPower: ") + powerText(peak));
        if (!alive)
            return;
        if (session->stream) {
            // Let the server hand over what it captured up to now before the stream goes.
            session->stream->hurry();
            const auto recorded = std::chrono::steady_clock::now() - session->streamStarted;
            const long long wanted = std::chrono::duration_cast<std::chrono::microseconds>(recorded).count() *
                                     RecordingFormat::kSampleRate / 1000000;
            std::unique_lock lock(session->progressMutex);
            session->progress.wait_for(lock, kTailWait,
                                       [&] { return session->samplesCaptured >= wanted || session->streamFailed; });
            lock.unlock();
            session->stream->stop();
            session->stream.reset();
        }
        session->recording = false;
        log(LogLevel::info, QStringLiteral("RecordingAudio.stop() - recording stopped"));
        if (!session->writer)
            return;
        const auto finishError = session->writer->finish();
        session->writer.reset();
        if (finishError)
            log(LogLevel::error,
                QStringLiteral("RecordingAudio.stop() - the file could not be finished: ") + finishError->message);
        if (session->writeError)
            log(LogLevel::error, QStringLiteral("RecordingAudio.stop() - writing failed: ") + *session->writeError);
        const bool success = !finishError && !session->writeError && !session->streamFailed;
        if (session->completed.exchange(true))
            return;
        onGuiThread([owner, success] {
            if (owner)
                owner->deliverCompletion(success);
        });
    });
}

void RecordingAudio::stopAndDiscard()
{
    log(LogLevel::debug, QStringLiteral("RecordingAudio.stopAndDiscard() - called"));
    stop();
}

void RecordingAudio::deliverCompletion(bool success)
{
    log(LogLevel::info, QStringLiteral("RecordingAudio.audioRecorderDidFinishRecording() - success: ") +
                            (success ? QStringLiteral("true") : QStringLiteral("false")));
    if (!onRecordingCompletion) {
        log(LogLevel::info, QStringLiteral("RecordingAudio.audioRecorderDidFinishRecording() - onRecordingCompletion "
                                           "== nil, returning to menu"));
        if (AudioHooks::shared().returnToIdle)
            AudioHooks::shared().returnToIdle();
        else
            AudioHooks::logMissingAppDelegate();
        return;
    }
    onRecordingCompletion(m_url, success);
}

bool RecordingAudio::isRecording() const
{
    return m_session->recording;
}

void RecordingAudio::updateMeters()
{
    m_session->meter.update();
}

std::optional<float> RecordingAudio::averagePower() const
{
    if (!m_session->recording)
        return std::nullopt;
    return m_session->meter.averagePower();
}

std::optional<float> RecordingAudio::peakPower() const
{
    if (!m_session->recording)
        return std::nullopt;
    return m_session->meter.peakPower();
}

std::optional<double> RecordingAudio::firstSampleLatency() const
{
    const long long micros = m_session->firstSampleMicros;
    if (micros < 0)
        return std::nullopt;
    return double(micros) / 1e6;
}
