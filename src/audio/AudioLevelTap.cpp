/*
 * Measures microphone speech levels on a capture stream of its own. start() posts the opening of
 * the stream to a serial worker. The capture thread fills a buffer of kFramesPerLevel samples,
 * turns each full buffer into one dB level and queues it to the GUI thread. A weak pointer to the
 * receiver lets stop() silence everything already queued. The stream's mutex and stopped flag
 * settle a stop() that races with the worker still opening the capture.
 */
#include "audio/AudioLevelTap.h"

#include "audio/AudioPlatform.h"
#include "audio/SerialWorker.h"
#include "audio/SpeechLevel.h"
#include "platform/AudioCapture.h"

#include <QCoreApplication>

#include <mutex>
#include <variant>
#include <vector>

// What the GUI thread hands its callbacks to. Levels posted for a stream that has been stopped since
// find the receiver gone and are dropped.
struct AudioLevelTap::Receiver {
    Levels levels;
    Failure failure;
};

// One capture stream and its buffer. The buffer belongs to the capture thread.
struct AudioLevelTap::Stream {
    std::mutex mutex;
    std::unique_ptr<AudioCaptureStream> capture;
    bool stopped = false;
    std::vector<float> buffer;
};

namespace {

// Queues the call on the application object's thread. With no application object, the call is
// dropped.
template <typename Fn> void onGuiThread(Fn fn)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

std::chrono::milliseconds steadyNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

AudioLevelTap::AudioLevelTap()
    : AudioLevelTap(AudioPlatform::shared().capture(), std::make_shared<SerialWorker>("level tap"))
{
}

AudioLevelTap::AudioLevelTap(std::shared_ptr<AudioCapture> capture, std::shared_ptr<SerialWorker> worker)
    : m_capture(std::move(capture)), m_worker(std::move(worker))
{
}

AudioLevelTap::~AudioLevelTap()
{
    stop();
}

void AudioLevelTap::start(Levels levels, Failure failure)
{
    // Stops any earlier stream first, so its queued levels and failures find their receiver gone.
    stop();
    auto receiver = std::make_shared<Receiver>(Receiver{std::move(levels), std::move(failure)});
    auto stream = std::make_shared<Stream>();
    stream->buffer.reserve(kFramesPerLevel);
    m_receiver = receiver;
    m_stream = stream;
    // The worker and the capture thread hold only this weak pointer, so the receiver lives only as
    // long as m_receiver holds it.
    std::weak_ptr<Receiver> weakReceiver = receiver;

    m_worker->post([capture = m_capture, stream, weakReceiver] {
        const auto fail = [weakReceiver](const QString &reason) {
            onGuiThread([weakReceiver, reason] {
                if (auto r = weakReceiver.lock(); r && r->failure)
                    r->failure(reason);
            });
        };
        AudioCapture::Request request;
        request.streamName = QStringLiteral("Ordella continuous speech");
        request.steadyFragment = std::chrono::milliseconds(64);
        auto samples = [stream, weakReceiver](std::span<const float> part) {
            std::vector<float> &buffer = stream->buffer;
            while (!part.empty()) {
                // Takes only what fills the buffer. For example, with 1000 samples buffered and a
                // part of 100, 24 are taken and a level is measured. The remaining 76 then start
                // the next buffer.
                const std::size_t take = std::min(part.size(), std::size_t(kFramesPerLevel) - buffer.size());
                buffer.insert(buffer.end(), part.begin(), part.begin() + std::ptrdiff_t(take));
                part = part.subspan(take);
                if (buffer.size() < std::size_t(kFramesPerLevel))
                    break;
                const float db = speechLevelDb(buffer);
                buffer.clear();
                onGuiThread([weakReceiver, db, at = steadyNow()] {
                    if (auto r = weakReceiver.lock(); r && r->levels)
                        r->levels(db, at);
                });
            }
        };
        AudioCapture::Result result = capture->start(request, samples, fail);
        if (auto *reason = std::get_if<QString>(&result)) {
            fail(*reason);
            return;
        }
        auto running = std::move(std::get<std::unique_ptr<AudioCaptureStream>>(result));
        // If stop() ran while the capture was opening, it found no capture to stop, so the new one
        // is stopped here instead of being kept.
        std::lock_guard lock(stream->mutex);
        if (stream->stopped) {
            running->stop();
            return;
        }
        stream->capture = std::move(running);
    });
}

void AudioLevelTap::stop()
{
    // Dropping the receiver silences everything already posted for this stream.
    m_receiver.reset();
    if (!m_stream)
        return;
    std::shared_ptr<Stream> stream = std::move(m_stream);
    std::unique_ptr<AudioCaptureStream> capture;
    {
        std::lock_guard lock(stream->mutex);
        stream->stopped = true;
        capture = std::move(stream->capture);
    }
    if (capture)
        capture->stop();
}
