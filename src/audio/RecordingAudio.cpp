#include "audio/RecordingAudio.h"

#include "audio/AudioHooks.h"
#include "audio/AudioPlatform.h"
#include "audio/RecordingSession.h"
#include "audio/SerialWorker.h"
#include "core/LogManager.h"
#include "core/RecordingFormat.h"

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

constexpr size_t kDrainBlock = 4096;

// Worker: moves what the capture thread left in the ring into the writer. The first failed write
// is kept; later samples are dropped (the file ends at its last whole packet).
void drain(RecordingSession &session)
{
    session.drainPosted.store(false, std::memory_order_release);
    session.drainBuffer.resize(kDrainBlock);
    for (;;) {
        const size_t got = session.ring.pop(session.drainBuffer);
        if (got == 0)
            break;
        if (session.writer && !session.writeError) {
            if (auto error = session.writer->write(std::span<const float>(session.drainBuffer.data(), got)))
                session.writeError = error->message;
        }
    }
}

// Worker: stops the stream (after waiting briefly for the samples the server still holds when
// `waitForTail`), writes the rest and finishes the file. True when the file is whole.
bool endRecording(RecordingSession &session, bool waitForTail)
{
    if (session.stream) {
        if (waitForTail) {
            // Let the server hand over what it captured up to now before the stream goes.
            session.stream->hurry();
            const auto recorded = std::chrono::steady_clock::now() - session.streamStarted;
            const long long wanted = std::chrono::duration_cast<std::chrono::microseconds>(recorded).count() *
                                     RecordingFormat::kSampleRate / 1000000;
            std::unique_lock lock(session.progressMutex);
            session.progress.wait_for(lock, kTailWait,
                                      [&] { return session.samplesCaptured >= wanted || session.streamFailed; });
        }
        session.stream->stop();
        session.stream.reset();
    }
    session.recording = false;
    drain(session);
    if (!session.writer)
        return false;
    const auto finishError = session.writer->finish();
    session.writer.reset();
    if (finishError && !session.writeError)
        session.writeError = finishError->message;
    if (const long long dropped = session.samplesDropped.load(); dropped > 0)
        log(LogLevel::error,
            QStringLiteral("RecordingAudio - the disk fell behind, %1 samples were lost").arg(dropped));
    if (session.writeError)
        log(LogLevel::error,
            QStringLiteral("RecordingAudio.stop() - writing failed, the file keeps what was written: ") +
                *session.writeError);
    return !session.writeError && !session.streamFailed;
}

// Worker: reports the end of the recording once.
void complete(RecordingSession &session, bool success)
{
    if (session.completed.exchange(true) || !session.deliver)
        return;
    session.deliver(success, session.writeError);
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
        session->completed = true;
        endRecording(*session, false);
    });
}

void RecordingAudio::record(const QUuid &requestID, const TimeElapsed &stopwatch)
{
    const QString id = requestID.toString(QUuid::WithoutBraces);
    log(LogLevel::info, QStringLiteral("record() - requestID: ") + id);
    std::weak_ptr<RecordingSession> weak = m_session;
    QPointer<RecordingAudio> owner(this);
    m_session->recordCalled = std::chrono::steady_clock::now();
    m_worker->post([weak, owner, id, stopwatch, worker = m_worker.get()] {
        auto session = weak.lock();
        if (!session || session->ownerGone) {
            log(LogLevel::error, QStringLiteral("record() - requestID: ") + id +
                                     QStringLiteral(" - self is nil, recording not possible, this is an error!"));
            return;
        }
        log(LogLevel::info, QStringLiteral("record() - requestID: ") + id + QStringLiteral(" - preparing recording"));

        // A recording still running from an earlier record() ends first.
        if (session->stream) {
            session->stream->stop();
            session->stream.reset();
        }
        session->writer.reset();
        session->meter.reset();
        session->deliver = [owner](bool success, const std::optional<QString> &writeError) {
            onGuiThread([owner, success, writeError] {
                if (owner)
                    owner->deliverCompletion(success, writeError);
            });
        };

        // The stream starts before the file and the encoder are set up: the first samples wait in the
        // ring meanwhile, so the encoder's setup (the media libraries load on the first one) never
        // delays the start of the capture.
        RecordingSession *raw = session.get();
        AudioCapture::Request request;
        request.sampleRate = RecordingFormat::kSampleRate;
        request.streamName = QStringLiteral("Dictation");
        auto started = session->capture->start(
            request,
            [raw, worker, weak](std::span<const float> samples) {
                // The sound server's thread: measure and hand over, nothing that may wait on the disk.
                if (raw->firstSampleMicros < 0)
                    raw->firstSampleMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                                                 std::chrono::steady_clock::now() - raw->recordCalled)
                                                 .count();
                const size_t taken = raw->ring.push(samples);
                if (taken < samples.size())
                    raw->samplesDropped += (long long)(samples.size() - taken);
                raw->meter.add(samples);
                raw->samplesCaptured += (long long)samples.size();
                raw->progress.notify_all();
                if (!raw->drainPosted.exchange(true, std::memory_order_acq_rel))
                    worker->post([weak] {
                        auto session = weak.lock();
                        if (!session)
                            return;
                        if (!session->recording) {
                            // Samples that came while the file was being set up stay in the ring for
                            // the next drain; the next block must be able to post one.
                            session->drainPosted.store(false, std::memory_order_release);
                            return;
                        }
                        drain(*session);
                        if (session->writeError) {
                            // A full disk ends the recording now; what was written stays.
                            log(LogLevel::error,
                                QStringLiteral("RecordingAudio - writing failed, stopping: ") + *session->writeError);
                            complete(*session, endRecording(*session, false));
                        }
                    });
            },
            [raw](const QString &reason) {
                raw->streamFailed = true;
                raw->recording = false;
                log(LogLevel::error, QStringLiteral("RecordingAudio - the capture stream ended: ") + reason);
            },
            kStartTimeout);
        auto *stream = std::get_if<std::unique_ptr<AudioCaptureStream>>(&started);
        if (stream) {
            session->stream = std::move(*stream);
            session->streamStarted = std::chrono::steady_clock::now();
        }

        // prepare(): a new writer for the file.
        session->writer = std::make_unique<OpusCafWriter>();
        if (auto error = session->writer->open(session->path, RecordingFormat::kSampleRate)) {
            log(LogLevel::error, QStringLiteral("record() - requestID: ") + id +
                                     QStringLiteral(" - self.prepare() error: ") + error->message);
            session->writer.reset();
            session->writeError = error->message; // the file, not the microphone, failed
        }
        log(LogLevel::info, QStringLiteral("record() - requestID: ") + id +
                                QStringLiteral(" - preparing finished in ") +
                                QString::asprintf("%.3f", stopwatch.elapsedSeconds()) +
                                QStringLiteral("s - ++++ start recording with AVAudioRecorder ++++"));

        QString result = QStringLiteral("nil");
        if (!session->writer) {
            // No file to record into: the capture that began is dropped with its samples.
            if (session->stream) {
                session->stream->stop();
                session->stream.reset();
            }
            drain(*session);
        } else if (session->stream) {
            session->recording = true;
            result = QStringLiteral("true");
        } else {
            log(LogLevel::error, QStringLiteral("record() - requestID: ") + id +
                                     QStringLiteral(" - the sound server refused the recording: ") +
                                     std::get<QString>(started));
            session->writer->discard();
            session->writer.reset();
            result = QStringLiteral("false");
        }
        log(LogLevel::info, QStringLiteral("record() - requestID: ") + id + QStringLiteral(" - result: ") + result);

        if (!session->recording) {
            // A start that failed ends here, so the owner can end its request.
            complete(*session, false);
        }
    });
}

void RecordingAudio::stop()
{
    std::weak_ptr<RecordingSession> weak = m_session;
    m_worker->post([weak] {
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
        const bool hadWriter = session->writer != nullptr;
        const bool success = endRecording(*session, true);
        log(LogLevel::info, QStringLiteral("RecordingAudio.stop() - recording stopped"));
        // How long the sound server took to deliver audio after record(): the start latency a user feels.
        if (const long long micros = session->firstSampleMicros; micros >= 0)
            log(LogLevel::info, QStringLiteral("RecordingAudio.stop() - first sample %1 ms after record()")
                                    .arg(double(micros) / 1000.0, 0, 'f', 1));
        if (hadWriter)
            complete(*session, success);
    });
}

void RecordingAudio::stopAndDiscard()
{
    log(LogLevel::debug, QStringLiteral("RecordingAudio.stopAndDiscard() - called"));
    stop();
}

void RecordingAudio::deliverCompletion(bool success, const std::optional<QString> &writeError)
{
    m_writeError = writeError;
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

std::optional<std::chrono::steady_clock::time_point> RecordingAudio::recordStartTime() const
{
    if (m_session->recordCalled == std::chrono::steady_clock::time_point())
        return std::nullopt;
    return m_session->recordCalled;
}
