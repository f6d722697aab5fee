/*
 * Checks that the writer keeps the capture callback apart from disk writes. `ManualCapture` hands
 * the test the samples callback, and `StalledDiskWriter` blocks every write until `openGate`. A
 * thread playing the sound server pushes 50 blocks and must see every callback return while no
 * write can finish. After the gate opens and `finish` runs on the serial worker, all 80000 samples
 * must be written with none dropped.
 */
#include "audio/StreamCaptureAudioOutputWriter.h"
#include "audio/SerialWorker.h"
#include "audio/media/MediaFile.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>
#include <thread>

namespace {

// A capture whose callback the test calls itself, as the sound server's thread would.
class ManualCapture : public AudioCapture {
public:
    Samples samples;

    // Keeps the samples callback for the test to call, ignores the failure callback and returns a
    // stream whose stop does nothing.
    Result start(const Request &, Samples s, Failure, std::chrono::milliseconds) override
    {
        samples = std::move(s);
        return std::unique_ptr<AudioCaptureStream>(std::make_unique<Stream>());
    }

private:
    class Stream : public AudioCaptureStream {
    public:
        void stop() override {}
        QString sourceName() const override { return QStringLiteral("manual"); }
    };
};

// Every write waits until the test opens the gate, as on a disk that has stopped answering.
class StalledDiskWriter : public StreamCaptureAudioOutputWriter {
public:
    using StreamCaptureAudioOutputWriter::StreamCaptureAudioOutputWriter;

    // Lets the test see that a write has reached the gate.
    std::atomic<int> writesEntered{0};

    // The flag is set under the mutex before notifying, so a writer that checks it cannot miss the
    // opening.
    void openGate()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_gate.notify_all();
    }

protected:
    std::optional<QString> writeSamples(std::span<const float> samples) override
    {
        ++writesEntered;
        std::unique_lock lock(m_mutex);
        // The predicate covers spurious wakeups and a gate that opened before the wait began.
        m_gate.wait(lock, [this] { return m_open; });
        // Unlocked before the real write, so the lock is not held during the write.
        lock.unlock();
        return StreamCaptureAudioOutputWriter::writeSamples(samples);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_gate;
    bool m_open = false;
};

// Polls every 2 ms until the condition holds or the time runs out, then checks once more so a late
// success still counts.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QThread::msleep(2);
    return done();
}

} // namespace

TEST(StreamCaptureAudioOutputWriter, AStalledDiskNeverHoldsUpTheCaptureCallbackAndLosesNothing)
{
    constexpr int kBlocks = 50;
    constexpr int kBlock = 1600; // 100 ms at 16 kHz: five seconds in all, well within the ring
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture_mic.caf"));
    SerialWorker worker("test-writer");
    ManualCapture capture;
    StalledDiskWriter writer(QUrl::fromLocalFile(path), worker);
    // Starts as an error, so a job that never ran reads as a failure.
    std::optional<QString> startError = QStringLiteral("not started");
    worker.post([&] { startError = writer.start(capture, QString(), QStringLiteral("Microphone")); });
    ASSERT_TRUE(worker.waitUntilIdle(std::chrono::seconds(5)));
    ASSERT_EQ(startError, std::nullopt);

    std::atomic<int> returned{0};
    std::thread soundServer([&] {
        std::vector<float> block(kBlock);
        long long n = 0;
        for (int i = 0; i < kBlocks; ++i) {
            for (float &x : block)
                x = 0.4f * float(std::sin(2 * std::numbers::pi * 440.0 * double(n++) / 16000.0));
            capture.samples(block);
            ++returned;
        }
    });
    // Every callback came back while not one write could finish.
    EXPECT_TRUE(waitFor([&] { return returned == kBlocks; })) << returned << " callbacks returned";
    EXPECT_TRUE(waitFor([&] { return writer.writesEntered > 0; }));
    // A write is blocked at the gate and none has completed, yet all callbacks returned, so they
    // did not wait on the disk.
    EXPECT_EQ(writer.samplesWritten(), 0);

    writer.openGate();
    soundServer.join();
    std::optional<QString> finishError = QStringLiteral("not finished");
    worker.post([&] { finishError = writer.finish(); });
    ASSERT_TRUE(worker.waitUntilIdle(std::chrono::seconds(10)));
    EXPECT_EQ(finishError, std::nullopt);
    // 50 blocks of 1600 samples make 80000.
    EXPECT_EQ(writer.samplesWritten(), kBlocks * kBlock);
    EXPECT_EQ(writer.samplesDropped(), 0);

    const auto decoded = MediaFile::decode(path);
    ASSERT_TRUE(std::holds_alternative<PcmAudio>(decoded));
    // 320 samples is 20 ms at 16 kHz, the slack allowed for encoder framing in the decoded length.
    EXPECT_NEAR(double(std::get<PcmAudio>(decoded).samples.size()), double(kBlocks * kBlock), 320.0);
}
