/*
 * Tests RecordingAudio against a fake capture and a real SerialWorker, writing into a temporary
 * directory. Each test builds a recorder, drives record and stop (or breaks the stream, fails a
 * write, or destroys the owner) and waits on the completion callback. That callback only counts
 * calls and keeps the last URL and result, so tests can prove exactly one report. The resulting
 * file is then checked through MediaFile and probe for duration, format and kept audio. TearDown
 * waits for the worker to go idle, so queued work ends before the fake and the directory are
 * destroyed.
 */
#include "audio/RecordingAudio.h"
#include "AudioTestSupport.h"
#include "audio/AudioHooks.h"
#include "audio/SerialWorker.h"
#include "audio/media/MediaFile.h"
#include "doubles/FakeAudioCapture.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <thread>

#include <sys/resource.h>

#include <gtest/gtest.h>

using namespace AudioTestSupport;

namespace {

// Filled by the completion callback; calls shows whether the report came once, never or twice.
struct Completion {
    int calls = 0;
    QUrl url;
    bool success = false;
};

class RecordingAudioTest : public ::testing::Test {
protected:
    std::unique_ptr<RecordingAudio> makeRecorder(const QString &name)
    {
        auto recorder = std::make_unique<RecordingAudio>(m_dir.filePath(name), m_capture, m_worker);
        recorder->onRecordingCompletion = [this](const QUrl &url, bool success) {
            ++m_completion.calls;
            m_completion.url = url;
            m_completion.success = success;
        };
        return recorder;
    }
    // Runs before the members are destroyed, so no queued recording work outlives the capture or
    // the directory it writes into.
    void TearDown() override { m_worker->waitUntilIdle(std::chrono::seconds(5)); }

    QTemporaryDir m_dir;
    std::shared_ptr<FakeAudioCapture> m_capture = std::make_shared<FakeAudioCapture>();
    std::shared_ptr<SerialWorker> m_worker = std::make_shared<SerialWorker>("test-audio");
    Completion m_completion;
    TimeElapsed m_stopwatch{QStringLiteral("test")};
};

TEST_F(RecordingAudioTest, RecordsTheCapturedSoundIntoACompleteOpusFile)
{
    // The file must hold exactly what the capture delivered (times are for bench/, not here).
    std::atomic<long long> delivered{0};
    const auto tone = m_capture->generator;
    // Wraps the fake's generator and keeps the highest sample index plus one, which is the count
    // of samples actually delivered.
    m_capture->generator = [&delivered, tone](const QString &source, long long n) {
        delivered = std::max(delivered.load(), n + 1);
        return tone(source, n);
    };
    auto recorder = makeRecorder(QStringLiteral("rec.caf"));
    EXPECT_EQ(recorder->bitRate(), 16000);
    EXPECT_EQ(int(recorder->sampleRate()), 16000);
    EXPECT_EQ(recorder->channels(), 1);
    recorder->record(QUuid::createUuid(), m_stopwatch);
    ASSERT_TRUE(waitUntil([&] { return recorder->isRecording(); }));
    // Leaves about 0.6 s of samples, enough for the meters and for the duration check above 0.5 s.
    pump(600);
    recorder->updateMeters();
    // A 440 Hz tone at half scale: RMS -9 dBFS, peak -6 dBFS.
    ASSERT_TRUE(recorder->averagePower().has_value());
    // A half-scale sine has RMS 0.5/√2 ≈ 0.354, which is 20·log10(0.354) ≈ −9.0 dBFS; its peak 0.5
    // is ≈ −6.0 dBFS.
    EXPECT_NEAR(*recorder->averagePower(), -9.0, 0.5);
    EXPECT_NEAR(*recorder->peakPower(), -6.0, 0.5);
    recorder->stop();
    ASSERT_TRUE(waitUntil([&] { return m_completion.calls > 0; }));
    // A short extra wait so that a second completion, if any, would be counted.
    pump(50);
    EXPECT_EQ(m_completion.calls, 1);
    EXPECT_TRUE(m_completion.success);
    EXPECT_EQ(m_completion.url, recorder->url());
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_FALSE(recorder->averagePower().has_value());
    EXPECT_EQ(m_capture->running(), 0);

    const QString path = recorder->url().toLocalFile();
    EXPECT_EQ(probe(path), QStringLiteral("caf,opus,1"));
    const auto duration = MediaFile::duration(path);
    ASSERT_TRUE(duration.has_value());
    // The file's length follows the delivered count: 9600 samples are 0.6 s, within one Opus
    // frame.
    EXPECT_NEAR(*duration, double(delivered.load()) / 16000.0, 0.021); // within one Opus frame
    EXPECT_GT(*duration, 0.5);
    ASSERT_TRUE(recorder->firstSampleLatency().has_value());
    EXPECT_GE(*recorder->firstSampleLatency(), 0.0);
    EXPECT_FALSE(recorder->writeError().has_value());
}

// A capture that notes whether the file existed when it was started and hands over half a second of
// samples at once, as a server does that held them before the stream was ready.
class EagerCapture : public FakeAudioCapture {
public:
    // The path is only checked for existence when start is called.
    explicit EagerCapture(QString path) : m_path(std::move(path)) {}

    Result start(const Request &request, Samples samples, Failure failure, std::chrono::milliseconds timeout) override
    {
        // Stays −1 until start runs; 0 then proves the capture started before the file was
        // created.
        fileExistedAtStart = QFile::exists(m_path) ? 1 : 0;
        Samples counted = [this, samples](std::span<const float> block) {
            delivered += (long long)block.size();
            samples(block);
        };
        // 8000 samples, half a second at 16000 Hz, pushed synchronously before the fake's own
        // stream starts, through the counting wrapper like later blocks.
        std::vector<float> burst(8000);
        for (size_t i = 0; i < burst.size(); ++i)
            burst[i] = generator(QString(), (long long)i);
        counted(burst);
        return FakeAudioCapture::start(request, counted, std::move(failure), timeout);
    }

    std::atomic<int> fileExistedAtStart{-1};
    std::atomic<long long> delivered{0};

private:
    QString m_path;
};

// The capture is started before the file and the encoder are set up (their setup must not delay the
// first samples), and what arrives before the file is ready still reaches it.
TEST_F(RecordingAudioTest, TheCaptureStartsBeforeTheFileAndKeepsWhatCameFirst)
{
    const QString path = m_dir.filePath(QStringLiteral("eager.caf"));
    auto capture = std::make_shared<EagerCapture>(path);
    RecordingAudio recorder(path, capture, m_worker);
    recorder.onRecordingCompletion = [this](const QUrl &url, bool success) {
        ++m_completion.calls;
        m_completion.url = url;
        m_completion.success = success;
    };
    recorder.record(QUuid::createUuid(), m_stopwatch);
    ASSERT_TRUE(waitUntil([&] { return recorder.isRecording(); }));
    pump(200);
    recorder.stop();
    ASSERT_TRUE(waitUntil([&] { return m_completion.calls > 0; }));
    EXPECT_TRUE(m_completion.success);
    EXPECT_EQ(capture->fileExistedAtStart.load(), 0);
    const auto duration = MediaFile::duration(path);
    ASSERT_TRUE(duration.has_value());
    // Every delivered sample, including the early burst, must be in the file; the burst alone
    // makes more than 0.5 s.
    EXPECT_NEAR(*duration, double(capture->delivered.load()) / 16000.0, 0.021); // within one Opus frame
    EXPECT_GT(*duration, 0.5);
}

TEST_F(RecordingAudioTest, AStopDuringPreparationStillStopsTheRecording)
{
    // Delays the start by 300 ms, so the stop lands while the recorder is still waiting for it.
    m_capture->startDelay = std::chrono::milliseconds(300);
    auto recorder = makeRecorder(QStringLiteral("slow.caf"));
    recorder->record(QUuid::createUuid(), m_stopwatch);
    recorder->stop(); // while the start is still waiting for the server
    ASSERT_TRUE(waitUntil([&] { return m_completion.calls > 0; }));
    pump(100);
    EXPECT_EQ(m_completion.calls, 1);
    EXPECT_TRUE(m_completion.success);
    // The capture was still started once and then stopped, and the file was completed with one
    // successful report.
    EXPECT_EQ(m_capture->started(), 1);
    EXPECT_EQ(m_capture->running(), 0);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_TRUE(MediaFile::duration(recorder->url().toLocalFile()).has_value());
}

TEST_F(RecordingAudioTest, AFailedStartReportsCompletionWithSuccessFalse)
{
    struct Case {
        const char *name;
        bool refuse;
        QString file;
    };
    const Case cases[] = {
        {"sound server refuses", true, QStringLiteral("refused.caf")},
        {"file cannot be created", false, QStringLiteral("missing/folder/x.caf")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, since the fixture's record is shared across the loop.
        m_completion = {};
        // The first case makes the fake refuse the start; the second lets it start but points the
        // file into folders that do not exist.
        m_capture->refuseWith = c.refuse ? std::optional<QString>(QStringLiteral("no such source")) : std::nullopt;
        auto recorder = makeRecorder(c.file);
        recorder->record(QUuid::createUuid(), m_stopwatch);
        ASSERT_TRUE(waitUntil([&] { return m_completion.calls > 0; }));
        recorder->stop(); // the owner's later stop changes nothing
        m_worker->waitUntilIdle(std::chrono::seconds(5));
        pump(50);
        EXPECT_EQ(m_completion.calls, 1);
        EXPECT_FALSE(m_completion.success);
        // A failed start leaves no file behind and no capture running.
        EXPECT_FALSE(QFile::exists(recorder->url().toLocalFile()));
        EXPECT_EQ(m_capture->running(), 0);
    }
}

TEST_F(RecordingAudioTest, StopTwiceAndStopAndDiscardReportOnceAndKeepTheFile)
{
    auto recorder = makeRecorder(QStringLiteral("twice.caf"));
    recorder->record(QUuid::createUuid(), m_stopwatch);
    ASSERT_TRUE(waitUntil([&] { return recorder->isRecording(); }));
    pump(100);
    // Discard followed by stop still gives one successful report, and the file remains on disk.
    recorder->stopAndDiscard();
    recorder->stop();
    m_worker->waitUntilIdle(std::chrono::seconds(5));
    pump(100);
    EXPECT_EQ(m_completion.calls, 1);
    EXPECT_TRUE(m_completion.success);
    EXPECT_TRUE(QFile::exists(recorder->url().toLocalFile()));
}

TEST_F(RecordingAudioTest, ABrokenStreamEndsWithSuccessFalse)
{
    auto recorder = makeRecorder(QStringLiteral("broken.caf"));
    recorder->record(QUuid::createUuid(), m_stopwatch);
    ASSERT_TRUE(waitUntil([&] { return recorder->isRecording(); }));
    pump(100);
    m_capture->breakStreams(QStringLiteral("server gone"));
    // Breaking the stream ends the recording at once, before any stop.
    EXPECT_FALSE(recorder->isRecording());
    recorder->stop();
    ASSERT_TRUE(waitUntil([&] { return m_completion.calls > 0; }));
    EXPECT_FALSE(m_completion.success);
    EXPECT_TRUE(MediaFile::duration(recorder->url().toLocalFile()).has_value()); // what was captured is kept
}

// A full disk in the middle of a recording (here: a file size limit): the recording ends at once,
// without a stop, reports the write error, and the file keeps the audio written before.
TEST_F(RecordingAudioTest, AFailedWriteEndsTheRecordingAndKeepsWhatWasWritten)
{
    // With SIGXFSZ ignored, writing past RLIMIT_FSIZE fails with an error instead of killing the
    // process. The limit is 16512 + 1500 = 18012 bytes.
    constexpr rlim_t kHeader = 16512; // the file's header with its packet table room
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = kHeader + 1500; // about 0.7 s of speech
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    auto recorder = makeRecorder(QStringLiteral("full.caf"));
    recorder->record(QUuid::createUuid(), m_stopwatch);
    const bool ended = waitUntil([&] { return m_completion.calls > 0; }, 20000);
    // Limit and signal are restored before the first assertion, so a failed wait does not leave
    // the process limited.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(ended);

    EXPECT_FALSE(m_completion.success);
    ASSERT_TRUE(recorder->writeError().has_value());
    EXPECT_FALSE(recorder->writeError()->isEmpty());
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(m_capture->running(), 0);
    const QString path = recorder->url().toLocalFile();
    // The file cannot exceed 18012 bytes, yet it must keep more than 0.3 s of audio and still
    // probe as a complete file.
    EXPECT_LE(QFileInfo(path).size(), qint64(limited.rlim_cur));
    const auto duration = MediaFile::duration(path);
    ASSERT_TRUE(duration.has_value());
    EXPECT_GT(*duration, 0.3);
    EXPECT_EQ(probe(path), QStringLiteral("caf,opus,1"));

    // The owner's stop afterwards changes nothing.
    recorder->stop();
    m_worker->waitUntilIdle(std::chrono::seconds(5));
    pump(50);
    EXPECT_EQ(m_completion.calls, 1);
}

TEST_F(RecordingAudioTest, WithoutACompletionTheApplicationReturnsToIdle)
{
    int returned = 0;
    // Shared hooks outlive the test, so the hook is cleared again at the end.
    AudioHooks::shared().returnToIdle = [&] { ++returned; };
    // Built directly, not through makeRecorder, so no completion callback is set and the idle hook
    // is the only report.
    auto recorder = std::make_unique<RecordingAudio>(m_dir.filePath(QStringLiteral("idle.caf")), m_capture, m_worker);
    recorder->record(QUuid::createUuid(), m_stopwatch);
    recorder->stop();
    ASSERT_TRUE(waitUntil([&] { return returned > 0; }));
    AudioHooks::shared().returnToIdle = nullptr;
}

TEST_F(RecordingAudioTest, AnOwnerGoneBeforeTheWorkRunsLeavesNothingRunning)
{
    {
        auto first = makeRecorder(QStringLiteral("first.caf"));
        first->record(QUuid::createUuid(), m_stopwatch);
        ASSERT_TRUE(waitUntil([&] { return first->isRecording(); }));
        // Keeps the worker busy for 200 ms, so the second recorder's queued start is still waiting
        // when that recorder is destroyed.
        m_worker->post([] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }); // keeps the next queued
        auto gone = makeRecorder(QStringLiteral("gone.caf"));
        gone->record(QUuid::createUuid(), m_stopwatch);
        gone.reset();
        first.reset(); // destroyed while recording: its file is completed, without a report
    }
    m_worker->waitUntilIdle(std::chrono::seconds(5));
    pump(50);
    EXPECT_EQ(m_completion.calls, 0);
    // Only the first recorder ever started a capture; the destroyed one never reached its start,
    // left no file and sent no report.
    EXPECT_EQ(m_capture->started(), 1);
    EXPECT_EQ(m_capture->running(), 0);
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("gone.caf"))));
    EXPECT_TRUE(MediaFile::duration(m_dir.filePath(QStringLiteral("first.caf"))).has_value());
}

} // namespace
