/*
 * Fakes audio capture for tests: start() logs the requested source, can sleep or refuse, and
 * otherwise returns a stream whose own thread fills fixed-size fragments from the owner's
 * generator and hands them to the samples callback on a steady cadence. Each stream registers a
 * breaker with the owner, which holds it weakly; breakStreams() fires the live ones to act out a
 * device failure. m_running counts streams started and not yet stopped.
 */
#include "FakeAudioCapture.h"

#include <cmath>
#include <vector>

class FakeCaptureStream : public AudioCaptureStream {
public:
    FakeCaptureStream(FakeAudioCapture &owner, const AudioCapture::Request &request, AudioCapture::Samples samples,
                      AudioCapture::Failure failure)
        : m_owner(owner), m_source(request.sourceName.isEmpty() ? QStringLiteral("default") : request.sourceName),
          m_samples(std::move(samples)), m_failure(std::move(failure))
    {
        // Under the stream lock, a break after stop reports nothing; otherwise it marks the stream
        // broken, which silences further fragments, and calls the failure callback, again on every
        // later break.
        m_breaker = std::make_shared<std::function<void(const QString &)>>([this](const QString &reason) {
            std::lock_guard lock(m_mutex);
            if (m_stopped)
                return;
            m_broken = true;
            if (m_failure)
                m_failure(reason);
        });
        {
            std::lock_guard lock(owner.m_mutex);
            // The owner keeps this only weakly, so once the stream is destroyed lock() fails and
            // breakStreams skips it.
            owner.m_breakers.push_back(m_breaker);
        }
        ++owner.m_running;
        // A non-positive fragment length falls back to 10 ms.
        const auto fragment = request.fragment.count() > 0 ? request.fragment : std::chrono::milliseconds(10);
        const int rate = request.sampleRate;
        m_thread = std::thread([this, fragment, rate] {
            const auto start = std::chrono::steady_clock::now();
            // Samples per fragment: at 16000 Hz and 10 ms, 16000 * 10 / 1000 = 160.
            const long long perFragment = rate * fragment.count() / 1000;
            long long n = 0;
            std::vector<float> buffer(static_cast<size_t>(perFragment));
            for (long long k = 1;; ++k) {
                // Sleeping until start plus k fragments, rather than one fragment from now, keeps
                // callback time from piling up as drift.
                std::this_thread::sleep_until(start + fragment * k);
                // Held across generation and the callback, so stop() and the breaker wait for a
                // fragment in flight to finish.
                std::lock_guard lock(m_mutex);
                if (m_stopped)
                    return;
                if (m_broken)
                    continue;
                // n keeps counting across fragments, so the generator sees continuous sample
                // positions.
                for (auto &s : buffer)
                    s = m_owner.generator(m_source, n++);
                m_samples(std::span<const float>(buffer));
            }
        });
    }

    ~FakeCaptureStream() override { stop(); }

    void stop() override
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopped)
                return;
            // The flag is set under the lock but the join happens outside it, because the thread
            // needs that lock to see the flag and exit.
            m_stopped = true;
        }
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
            m_thread.join();
        // Runs once per stream, since a second stop returns early above.
        --m_owner.m_running;
    }

    QString sourceName() const override { return m_source; }

private:
    FakeAudioCapture &m_owner;
    QString m_source;
    AudioCapture::Samples m_samples;
    AudioCapture::Failure m_failure;
    std::mutex m_mutex;
    bool m_stopped = false;
    bool m_broken = false;
    std::shared_ptr<std::function<void(const QString &)>> m_breaker;
    std::thread m_thread;
};

// The source is recorded before any delay or refusal, so refused requests show in
// requestedSources() too, with the name as given; m_started counts only streams actually created.
AudioCapture::Result FakeAudioCapture::start(const Request &request, Samples samples, Failure failure,
                                             std::chrono::milliseconds)
{
    {
        std::lock_guard lock(m_mutex);
        m_requested << request.sourceName;
    }
    if (startDelay.count() > 0)
        std::this_thread::sleep_for(startDelay);
    if (refuseWith)
        return *refuseWith;
    ++m_started;
    return std::unique_ptr<AudioCaptureStream>(
        std::make_unique<FakeCaptureStream>(*this, request, std::move(samples), std::move(failure)));
}

QStringList FakeAudioCapture::requestedSources() const
{
    std::lock_guard lock(m_mutex);
    return m_requested;
}

// Live breakers are gathered under the owner lock and called after it is released, so a failure
// callback can reach back into this fake without blocking on that lock.
void FakeAudioCapture::breakStreams(const QString &reason)
{
    std::vector<std::shared_ptr<std::function<void(const QString &)>>> alive;
    {
        std::lock_guard lock(m_mutex);
        for (auto &weak : m_breakers) {
            if (auto breaker = weak.lock())
                alive.push_back(breaker);
        }
    }
    for (auto &breaker : alive)
        (*breaker)(reason);
}
