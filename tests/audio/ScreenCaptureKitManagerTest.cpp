/*
 * Drives `ScreenCaptureKitManager` with fake audio sources, a fake capture that generates tones,
 * and a shared serial worker. Start and stop report through callbacks, which the fixture helpers
 * wait for by polling. A recording writes the microphone and the system audio to separate files,
 * named from the base URL with `_mic` and `_sys` suffixes. The tests check the file contents,
 * which capture streams stay running, and that a refused start leaves the next stop nothing to
 * report.
 */
#include "audio/ScreenCaptureKitManager.h"
#include "AudioTestSupport.h"
#include "audio/SerialWorker.h"
#include "audio/media/MediaFile.h"
#include "doubles/FakeAudioCapture.h"
#include "doubles/FakeAudioSources.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <numbers>

using namespace AudioTestSupport;

namespace {

class ScreenCaptureKitManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sources.addSource(QStringLiteral("Microphone"), QStringLiteral("pci"));
        m_sources.addSource(QStringLiteral("Monitor of Speakers"), QString(), QStringLiteral("speakers"));
        // Makes `source_2` the system-audio source; the generator and the expected capture
        // requests below rely on that id.
        m_sources.setSinkMonitor(QStringLiteral("source_2"));
        // The monitor plays a 1 kHz tone, the microphone a quieter 300 Hz tone.
        m_capture->generator = [](const QString &source, long long n) {
            const bool system = source == QLatin1String("source_2");
            // Sample index n at 16 kHz gives each source its own tone and level, so a mix of the
            // two would show in the measured level.
            return float((system ? 0.5 : 0.2) * std::sin(2 * std::numbers::pi * (system ? 1000.0 : 300.0) * n / 16000));
        };
    }
    // Lets queued worker jobs finish before the fixture's fakes and temporary directory are
    // destroyed.
    void TearDown() override { m_worker->waitUntilIdle(std::chrono::seconds(5)); }

    bool start(ScreenCaptureKitManager &manager, const QUrl &path, FilesMenuRecordingMode mode)
    {
        // The optional tells "callback not called yet" apart from "called with false".
        // `value_or(false)` turns a timeout into a failed start.
        std::optional<bool> started;
        manager.startRecording(path, mode, [&](bool ok) { started = ok; });
        waitUntil([&] { return started.has_value(); });
        return started.value_or(false);
    }
    std::pair<std::optional<QUrl>, std::optional<QUrl>> stop(ScreenCaptureKitManager &manager)
    {
        // A separate flag is needed because both reported URLs may legitimately be empty.
        bool done = false;
        std::pair<std::optional<QUrl>, std::optional<QUrl>> result;
        manager.stopRecording([&](std::optional<QUrl> mic, std::optional<QUrl> sys) {
            result = {mic, sys};
            done = true;
        });
        waitUntil([&] { return done; });
        return result;
    }

    QTemporaryDir m_dir;
    FakeAudioSources m_sources;
    std::shared_ptr<FakeAudioCapture> m_capture = std::make_shared<FakeAudioCapture>();
    std::shared_ptr<SerialWorker> m_worker = std::make_shared<SerialWorker>("test-capture");
};

TEST_F(ScreenCaptureKitManagerTest, FileNamesReplaceTheExtension)
{
    const QUrl base = QUrl::fromLocalFile(QStringLiteral("/tmp/a.caf"));
    // The extension is replaced: a.caf becomes a_sys.caf. A base with no extension, such as b,
    // still gets .caf (b_mic.caf).
    EXPECT_EQ(ScreenCaptureKitManager::systemAudioFileURL(base).toLocalFile(), QStringLiteral("/tmp/a_sys.caf"));
    EXPECT_EQ(ScreenCaptureKitManager::microphoneFileURL(base).toLocalFile(), QStringLiteral("/tmp/a_mic.caf"));
    EXPECT_EQ(ScreenCaptureKitManager::microphoneFileURL(QUrl::fromLocalFile(QStringLiteral("/tmp/b"))).toLocalFile(),
              QStringLiteral("/tmp/b_mic.caf"));
}

TEST_F(ScreenCaptureKitManagerTest, BothSourcesGoUnmixedIntoTwoCompleteFiles)
{
    ScreenCaptureKitManager manager(m_sources, m_capture, m_worker);
    const QUrl base = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("rec.caf")));
    ASSERT_TRUE(start(manager, base, FilesMenuRecordingMode::both));
    // The system stream is requested from the monitor id and the microphone by an empty source
    // name, in that order.
    EXPECT_EQ(m_capture->requestedSources(), (QStringList{QStringLiteral("source_2"), QString()}));
    pump(500);
    const auto [mic, sys] = stop(manager);
    ASSERT_TRUE(mic && sys);
    // Stopping ends every capture stream that was started.
    EXPECT_EQ(m_capture->running(), 0);
    for (const auto &[url, level] : {std::pair{*sys, 0.5}, std::pair{*mic, 0.2}}) {
        SCOPED_TRACE(url.fileName().toStdString());
        EXPECT_EQ(probe(url.toLocalFile()), QStringLiteral("caf,opus,1"));
        auto decoded = MediaFile::decode(url.toLocalFile());
        ASSERT_TRUE(std::holds_alternative<PcmAudio>(decoded));
        const auto &pcm = std::get<PcmAudio>(decoded);
        EXPECT_GT(pcm.duration(), 0.4);
        // A sine of amplitude A has an RMS of A/√2, so about 0.354 for the system file and 0.141
        // for the microphone. A mixed file would not match either level. The 1600 samples at each
        // end are left out of the measure.
        EXPECT_NEAR(rms(pcm.samples, 1600, pcm.samples.size() - 1600), level / std::sqrt(2.0), 0.05);
    }
}

TEST_F(ScreenCaptureKitManagerTest, MicrophoneOnlyWritesOneFileAndReportsBoth)
{
    ScreenCaptureKitManager manager(m_sources, m_capture, m_worker);
    const QUrl base = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("mic.caf")));
    ASSERT_TRUE(start(manager, base, FilesMenuRecordingMode::microphoneOnly));
    pump(200);
    const auto [mic, sys] = stop(manager);
    ASSERT_TRUE(mic && sys);
    EXPECT_TRUE(MediaFile::duration(mic->toLocalFile()).has_value());
    // Both URLs are reported, but only the microphone file is written.
    EXPECT_FALSE(QFile::exists(sys->toLocalFile()));
}

TEST_F(ScreenCaptureKitManagerTest, ARefusedStartLeavesNothingForTheStop)
{
    ScreenCaptureKitManager manager(m_sources, m_capture, m_worker);
    const QUrl first = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("first.caf")));
    // A successful recording first, so a stop after a refused start could wrongly report
    // first.caf's files.
    ASSERT_TRUE(start(manager, first, FilesMenuRecordingMode::both));
    pump(100);
    ASSERT_TRUE(stop(manager).first.has_value());

    struct Case {
        const char *name;
        FilesMenuRecordingMode mode;
        bool failMicrophone;
        bool noMonitor;
    };
    const Case cases[] = {
        {"mode none", FilesMenuRecordingMode::none, false, false},
        {"no system audio to record", FilesMenuRecordingMode::systemOnly, false, true},
        {"microphone stream refused", FilesMenuRecordingMode::both, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // With no monitor, system-only mode has nothing to record.
        m_sources.setSinkMonitor(c.noMonitor ? QString() : QStringLiteral("source_2"));
        const QUrl base = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("second.caf")));
        if (c.failMicrophone) {
            // The system stream starts, the microphone one is refused.
            auto capture = std::make_shared<FakeAudioCapture>();
            // Refuses only the microphone request (empty source name) and passes every other
            // request to the real fake, so the system stream really starts.
            struct MicRefusing : AudioCapture {
                std::shared_ptr<FakeAudioCapture> inner;
                Result start(const Request &request, Samples samples, Failure failure,
                             std::chrono::milliseconds timeout) override
                {
                    if (request.sourceName.isEmpty())
                        return QStringLiteral("no microphone");
                    return inner->start(request, std::move(samples), std::move(failure), timeout);
                }
            };
            auto refusing = std::make_shared<MicRefusing>();
            refusing->inner = capture;
            ScreenCaptureKitManager other(m_sources, refusing, m_worker);
            EXPECT_FALSE(start(other, base, c.mode));
            const auto [mic, sys] = stop(other);
            EXPECT_FALSE(mic || sys);
            // The system stream that did start must have been stopped, and its file must not
            // remain.
            EXPECT_EQ(capture->running(), 0);
            EXPECT_FALSE(QFile::exists(ScreenCaptureKitManager::systemAudioFileURL(base).toLocalFile()));
            continue;
        }
        EXPECT_FALSE(start(manager, base, c.mode));
        const auto [mic, sys] = stop(manager);
        EXPECT_FALSE(mic || sys); // not first.caf's files
    }
}

} // namespace
