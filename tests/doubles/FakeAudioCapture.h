#pragma once

#include "platform/AudioCapture.h"

#include <QStringList>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// AudioCapture without a sound server. Each started stream runs a thread that delivers the
// generator's samples in real time (fragment by fragment) until it is stopped. Tests can refuse
// starts, make them slow, or break a running stream.
class FakeAudioCapture : public AudioCapture {
public:
    // Sample n of the source's signal.
    using Generator = std::function<float(const QString &sourceName, long long n)>;

    Result start(const Request &request, Samples samples, Failure failure, std::chrono::milliseconds timeout) override;

    // The default: a 440 Hz tone at half scale.
    Generator generator = [](const QString &, long long n) {
        return 0.5f * float(std::sin(2 * 3.14159265358979 * 440.0 * double(n) / 16000.0));
    };
    std::optional<QString> refuseWith;
    std::chrono::milliseconds startDelay{0};

    int started() const { return m_started; }
    int running() const { return m_running; }
    QStringList requestedSources() const;
    // Ends every running stream as the server would, with their failure callbacks.
    void breakStreams(const QString &reason);

private:
    friend class FakeCaptureStream;
    std::atomic<int> m_started{0};
    std::atomic<int> m_running{0};
    mutable std::mutex m_mutex;
    QStringList m_requested;
    std::vector<std::weak_ptr<std::function<void(const QString &)>>> m_breakers;
};
