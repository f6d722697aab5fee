// Against the real sound server of the desktop session (tests/e2e, scripts/test.sh); skipped without one.
#include "AudioTestSupport.h"
#include "audio/AudioPlaybackManager.h"
#include "audio/MicrophoneManager.h"
#include "audio/RecordingAudio.h"
#include "audio/RecordingPathHelper.h"
#include "audio/ScreenCaptureKitManager.h"
#include "audio/SerialWorker.h"
#include "audio/media/MediaFile.h"
#include "core/UserDefaults.h"
#include "doubles/FakeSleepMonitor.h"
#include "platform/AudioCapture.h"
#include "platform/AudioOutput.h"
#include "platform/pulse/CanberraSoundEventPlayer.h"
#include "platform/pulse/PulseAudioSources.h"
#include "platform/pulse/PulseConnection.h"
#include "testlib/SessionRequirement.h"
#include "testlib/TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>

using namespace AudioTestSupport;

namespace {

// Runs pactl with the given arguments, waits up to 10 s and returns only its trimmed standard
// output. A failed command or a missing pactl therefore usually yields an empty string, and the
// callers treat empty as no answer.
QString pactl(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), args);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString speakScript()
{
    // The helper script lives under the shared test directory, next to the other e2e tooling.
    return TestEnvironment::sharedDir() + QStringLiteral("/e2e/speak.sh");
}

// Starts speak.sh; the caller waits for it with waitForSpeech().
std::unique_ptr<QProcess> speak(const QString &text)
{
    // The process is started but not awaited, so the speech overlaps whatever the test does next
    // until waitForSpeech is called.
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral("bash"), {speakScript(), text});
    return process;
}

bool waitForSpeech(QProcess &process)
{
    // Succeeds only if the script ends within 30 s and exits with code 0. A timeout or a failing
    // script both count as no speech.
    return waitUntil([&] { return process.state() == QProcess::NotRunning; }, 30000) && process.exitCode() == 0;
}

// Magnitude of one frequency in the samples (Goertzel), normalised like an amplitude.
double toneLevel(const std::vector<float> &samples, double hz, int rate)
{
    // Goertzel filter at angular step w = 2π·hz/rate. For 1000 Hz at 16000 Hz this is π/8, so each
    // sample costs one multiply-add on the running pair s1, s2.
    const double w = 2 * std::numbers::pi * hz / rate;
    double s1 = 0, s2 = 0;
    for (float x : samples) {
        const double s = x + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // The squared magnitude of the bin from the last two filter states. Rounding can push it a
    // little below zero, hence the clamp before the square root.
    const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    // Scaled by 2/N so that a steady sine of amplitude A over all N samples reads about A; 16000
    // samples of a 0.5 sine give roughly 0.5. An empty input divides by 1 and returns 0.
    return 2 * std::sqrt(std::max(power, 0.0)) / double(std::max<size_t>(samples.size(), 1));
}

// Largest RMS over 100 ms windows.
double loudestWindow(const std::vector<float> &samples, int rate)
{
    double best = 0;
    // At 16000 Hz a window is 1600 samples. A trailing partial window is ignored, and fewer than
    // 1600 samples give 0.
    const size_t window = size_t(rate / 10);
    for (size_t at = 0; at + window <= samples.size(); at += window)
        best = std::max(best, rms(samples, at, at + window));
    return best;
}

// Each test needs a live sound server reached through PULSE_SERVER and pactl. Modules it loads and
// the default source it changes are undone in TearDown.
class PulseAudioIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a server address every test is skipped instead of failing.
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            ORDELLA_SKIP_WITHOUT_SESSION("no sound server (PULSE_SERVER); run inside the e2e session");
        // An empty answer means pactl could not reach the server, which is also treated as a skip.
        if (pactl({QStringLiteral("get-default-source")}).isEmpty())
            ORDELLA_SKIP_WITHOUT_SESSION("the sound server does not answer");
        // Remembered so TearDown can put back the default that the USB-microphone tests replace,
        // and so tests can compare the mirror against it.
        m_originalDefault = pactl({QStringLiteral("get-default-source")});
    }
    void TearDown() override
    {
        // Unloaded in reverse order of loading, so each remap source goes before the null sink
        // whose monitor it reads.
        for (auto it = m_modules.rbegin(); it != m_modules.rend(); ++it)
            pactl({QStringLiteral("unload-module"), *it});
        if (!m_originalDefault.isEmpty())
            pactl({QStringLiteral("set-default-source"), m_originalDefault});
        // Clears the test settings store, so a microphone pick saved by one test is not seen by
        // the next.
        m_defaults.clear();
    }
    // A new input the way a USB microphone appears: its own null sink feeding a remapped source.
    QString loadUsbMicrophone(const QString &name)
    {
        // load-module prints the new module's index on success. Only a numeric answer is kept, so
        // TearDown unloads only modules that really exist and a failed load is reported as a test
        // failure.
        const auto load = [this](const QStringList &args) {
            const QString id = pactl(QStringList{QStringLiteral("load-module")} + args);
            bool numeric = false;
            id.toUInt(&numeric);
            EXPECT_TRUE(numeric) << "load-module " << args.join(u' ').toStdString() << ": " << id.toStdString();
            if (numeric)
                m_modules << id;
        };
        // The null sink is the device's hidden feed: mono at 48000 Hz. Its monitor is what the new
        // source reads.
        load({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=%1_feed").arg(name),
              QStringLiteral("channels=1"), QStringLiteral("channel_map=mono"), QStringLiteral("rate=48000")});
        // The remap source carries the requested name and the device.bus=usb property, which is
        // what makes the mirror report it as a USB input. The returned name is the source name.
        load({QStringLiteral("module-remap-source"), QStringLiteral("source_name=%1").arg(name),
              QStringLiteral("master=%1_feed.monitor").arg(name), QStringLiteral("channels=1"),
              QStringLiteral("channel_map=mono"), QStringLiteral("master_channel_map=mono"),
              QStringLiteral("source_properties='device.bus=usb device.description=%1'").arg(name)});
        return name;
    }
    std::shared_ptr<PulseAudioSources> readySources()
    {
        // Built on the shared connection. A failed readiness wait is only an EXPECT, so the caller
        // still gets the object.
        auto sources = std::make_shared<PulseAudioSources>(PulseConnection::shared());
        EXPECT_TRUE(waitUntil([&] { return sources->isReady(); }));
        return sources;
    }

    // Module indices in load order; SourcesMirrorTheServer removes the last one itself.
    QStringList m_modules;
    QString m_originalDefault;
    // A separate settings store for these tests, so the application's own settings are untouched.
    UserDefaults m_defaults{QStringLiteral("OrdellaTest"), QStringLiteral("PulseIntegration")};
    // Recordings and generated sounds go here; the directory is removed with the fixture.
    QTemporaryDir m_dir;
};

TEST_F(PulseAudioIntegrationTest, SourcesMirrorTheServer)
{
    auto sources = readySources();
    // The mirror's default must equal what pactl reported in SetUp.
    EXPECT_EQ(sources->defaultSourceName(), m_originalDefault);
    bool sawMonitor = false;
    bool sawDefault = false;
    for (const auto &source : sources->sources()) {
        // Every sink contributes a monitor source, so a running server should show at least one,
        // besides the non-monitor default input.
        sawMonitor |= source.isMonitor();
        sawDefault |= source.name == m_originalDefault && !source.isMonitor();
    }
    EXPECT_TRUE(sawMonitor);
    EXPECT_TRUE(sawDefault);
    EXPECT_FALSE(sources->defaultSinkMonitorName().isEmpty());

    std::optional<AudioSourceInfo> added;
    QObject::connect(sources.get(), &AudioSources::sourceAdded, [&](const AudioSourceInfo &s) {
        // The null sink also adds its own monitor source, so monitors are ignored and only the
        // remapped microphone is captured.
        if (!s.isMonitor())
            added = s;
    });
    loadUsbMicrophone(QStringLiteral("itest_mirror"));
    ASSERT_TRUE(waitUntil([&] { return added.has_value(); }));
    EXPECT_EQ(added->name, QStringLiteral("itest_mirror"));
    EXPECT_EQ(added->bus, QStringLiteral("usb"));

    std::optional<AudioSourceInfo> removed;
    QObject::connect(sources.get(), &AudioSources::sourceRemoved, [&](const AudioSourceInfo &s) {
        if (s.name == QLatin1String("itest_mirror"))
            removed = s;
    });
    // takeLast unloads the remap module and also drops it from m_modules, so TearDown does not
    // unload it twice; the null sink stays for TearDown.
    pactl({QStringLiteral("unload-module"), m_modules.takeLast()});
    ASSERT_TRUE(waitUntil([&] { return removed.has_value(); }));
}

TEST_F(PulseAudioIntegrationTest, AConnectionStartsWithTheEventLoopOrForItsFirstWaiter)
{
    // Made during a launch step, it does nothing until the event loop turns.
    auto early = std::make_shared<PulseConnection>(QStringLiteral("OrdellaTest"));
    // Before the event loop has turned, the connection has no mainloop yet.
    EXPECT_EQ(early->mainloop(), nullptr);
    QSignalSpy ready(early.get(), &PulseConnection::ready);
    // QSignalSpy::wait runs the event loop for up to 10 s, which is what lets the connection start
    // and emit ready.
    ASSERT_TRUE(ready.wait(10000));
    EXPECT_NE(early->mainloop(), nullptr);

    // A thread that needs the server does not depend on the event loop to start it.
    auto waited = std::make_shared<PulseConnection>(QStringLiteral("OrdellaTest"));
    bool isReady = false;
    std::thread waiter([&] { isReady = waited->waitUntilReady(std::chrono::seconds(10)); });
    // join blocks the main thread, so the event loop cannot turn while waiting. A true result
    // therefore shows that waitUntilReady started the connection on its own.
    waiter.join();
    EXPECT_TRUE(isReady);
}

TEST_F(PulseAudioIntegrationTest, ARecordingHoldsTheSpeechForAsLongAsItRan)
{
    const auto [folder, path] = RecordingPathHelper::newRecordingPaths(QDateTime::currentDateTime(), m_dir.path());
    auto worker = std::make_shared<SerialWorker>("itest-recorder");
    RecordingAudio recorder(path, AudioCapture::createDefault(), worker);
    std::optional<bool> success;
    recorder.onRecordingCompletion = [&](const QUrl &, bool ok) { success = ok; };

    // Taken before record so the wall time includes the capture's start-up, which the file may
    // lack.
    const auto began = std::chrono::steady_clock::now();
    recorder.record(QUuid::createUuid(), TimeElapsed(QStringLiteral("itest")));
    ASSERT_TRUE(waitUntil([&] { return recorder.isRecording(); }));
    // About 300 ms of silence before the voice, so the first 200 ms of the file can be checked as
    // quiet.
    pump(300);
    auto speech = speak(QStringLiteral("Hello world. This recording test checks that speech reaches the file."));
    ASSERT_TRUE(waitForSpeech(*speech));
    pump(300);
    recorder.stop();
    // Measured right after stop and before waiting for completion, so finishing the file is not
    // counted.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    ASSERT_TRUE(waitUntil([&] { return success.has_value(); }, 10000));
    EXPECT_TRUE(*success);

    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QLatin1String("rec_")));
    EXPECT_EQ(probe(path), QStringLiteral("caf,opus,1"));
    const auto duration = MediaFile::duration(path);
    ASSERT_TRUE(duration.has_value());
    RecordProperty("recordingSeconds", QString::number(seconds, 'f', 3).toStdString());
    RecordProperty("fileSeconds", QString::number(*duration, 'f', 3).toStdString());
    // The file runs from the first captured sample to the stop: never longer than the wall time, and
    // shorter only by the capture's start-up, not by lost buffers. (How fast the capture starts is a
    // benchmark's figure; a loaded machine only makes it slower.)
    ASSERT_TRUE(recorder.firstSampleLatency().has_value());
    // The bounds allow one Opus frame above the wall time and the start-up plus 0.1 s below. With
    // 5.0 s measured and 0.08 s latency, the file must last between 4.82 s and 5.021 s.
    EXPECT_LE(*duration, seconds + 0.021);
    EXPECT_GE(*duration, seconds - *recorder.firstSampleLatency() - 0.1);
    auto decoded = MediaFile::decode(path);
    ASSERT_TRUE(std::holds_alternative<PcmAudio>(decoded));
    const auto &pcm = std::get<PcmAudio>(decoded);
    // The file is decoded at 16000 Hz, so 16000/5 = 3200 samples are the first 200 ms.
    const double before = rms(pcm.samples, 0, 16000 / 5); // the first 200 ms, before the voice
    const double loudest = loudestWindow(pcm.samples, 16000);
    RecordProperty("silenceRms", QString::number(before, 'f', 5).toStdString());
    RecordProperty("speechRms", QString::number(loudest, 'f', 5).toStdString());
    // Silence must stay under 0.005 RMS while at least one 100 ms window of speech tops 0.03.
    EXPECT_LT(before, 0.005);
    EXPECT_GT(loudest, 0.03);
    ASSERT_TRUE(recorder.firstSampleLatency().has_value());
    RecordProperty("firstSampleMs", QString::number(*recorder.firstSampleLatency() * 1000, 'f', 1).toStdString());
}

TEST_F(PulseAudioIntegrationTest, ANewUsbInputBecomesTheDefaultAtFullVolumeEvenAfterAUserPick)
{
    auto sources = readySources();
    FakeSleepMonitor sleep;
    auto manager = std::make_unique<MicrophoneManager>(*sources, &sleep, m_defaults);
    // The manager chooses a microphone asynchronously once the mirror is ready; an empty name
    // means no choice yet.
    ASSERT_TRUE(waitUntil([&] { return !manager->selectedMic().name.isEmpty(); }));
    const QString original = manager->selectedMic().name;
    const auto fullAndUnmuted = [&](const QString &name) {
        // Parses pactl's text: the mute line must end in no, and the volume line must show 100%.
        return pactl({QStringLiteral("get-source-mute"), name}).endsWith(QLatin1String("no")) &&
               pactl({QStringLiteral("get-source-volume"), name}).contains(QLatin1String("100%"));
    };

    // The user picks the built-in microphone; then a USB microphone is plugged in. It is chosen, made
    // the default, unmuted and turned up to full volume.
    for (const auto &mic : manager->mics()) {
        // Picking the current microphone by hand stores it as the user's choice, checked next in
        // the settings store.
        if (mic.name == original)
            manager->selectMicByUser(mic);
    }
    EXPECT_EQ(m_defaults.stringValue(QStringLiteral("userSelectedMicDeviceName")), original);
    const QString usb = loadUsbMicrophone(QStringLiteral("itest_usb"));
    // Even with a stored user pick, the new USB input must become the server's default, the
    // manager's selection and fully unmuted.
    ASSERT_TRUE(waitUntil([&] { return pactl({QStringLiteral("get-default-source")}) == usb; }));
    EXPECT_TRUE(waitUntil([&] { return manager->selectedMic().name == usb; }));
    EXPECT_TRUE(waitUntil([&] { return fullAndUnmuted(usb); }));

    // Muted and turned down behind our back: the choice after a wake puts it right again.
    pactl({QStringLiteral("set-source-mute"), usb, QStringLiteral("1")});
    // Changed directly on the server, behind the manager's back.
    pactl({QStringLiteral("set-source-volume"), usb, QStringLiteral("30%")});
    // Both changes announced (they come as two events), else the wake's choice may see half of them.
    ASSERT_TRUE(waitUntil([&] {
        const auto source = sources->sourceByName(usb);
        return source && source->muted && source->volume < 0.5f;
    }));
    // The fake monitor simulates a wake, which makes the manager choose again and restore mute and
    // volume.
    sleep.wake();
    EXPECT_TRUE(waitUntil([&] { return fullAndUnmuted(usb); }));

    // A restart with the USB microphone still there keeps it.
    manager.reset();
    // The default is moved back and the mirror must see it before the new manager starts, so the
    // new manager has to make the USB input the default again itself.
    pactl({QStringLiteral("set-default-source"), m_originalDefault});
    ASSERT_TRUE(waitUntil([&] { return sources->defaultSourceName() == m_originalDefault; }));
    auto restarted = std::make_unique<MicrophoneManager>(*sources, &sleep, m_defaults);
    EXPECT_TRUE(waitUntil([&] { return pactl({QStringLiteral("get-default-source")}) == usb; }));
    EXPECT_EQ(restarted->selectedMic().name, usb);
}

TEST_F(PulseAudioIntegrationTest, ReadsAfterOurOwnWritesSeeThem)
{
    // A muted, quiet input: the dictation's level check runs right after the choice raised it and
    // must read what we wrote, not what the server last announced.
    auto sources = readySources();
    const QString usb = loadUsbMicrophone(QStringLiteral("itest_quiet"));
    pactl({QStringLiteral("set-source-mute"), usb, QStringLiteral("1")});
    pactl({QStringLiteral("set-source-volume"), usb, QStringLiteral("20%")});
    ASSERT_TRUE(waitUntil([&] {
        const auto source = sources->sourceByName(usb);
        return source && source->muted && source->volume < 0.3f;
    }));
    // The index is what the setters take; the name lookup only finds it.
    const std::uint32_t index = sources->sourceByName(usb)->index;
    sources->setSourceMuted(index, false);
    sources->setSourceVolume(index, 1.0f);
    // Checked right away with no wait: the mirror must already hold the values written, not the
    // muted, 20% state last announced.
    EXPECT_FALSE(sources->sourceByName(usb)->muted);
    EXPECT_FLOAT_EQ(sources->sourceByName(usb)->volume, 1.0f);
    // The server agrees, and its later announcements keep the mirror there.
    EXPECT_TRUE(waitUntil([&] {
        return pactl({QStringLiteral("get-source-mute"), usb}).endsWith(QLatin1String("no")) &&
               pactl({QStringLiteral("get-source-volume"), usb}).contains(QLatin1String("100%"));
    }));
    // Leaves time for the server's change events to arrive; they must not move the mirror away
    // from the written values.
    pump(200);
    EXPECT_FALSE(sources->sourceByName(usb)->muted);
    EXPECT_FLOAT_EQ(sources->sourceByName(usb)->volume, 1.0f);
}

TEST_F(PulseAudioIntegrationTest, SystemAudioAndMicrophoneLandInTheirOwnFiles)
{
    auto sources = readySources();
    const QString tone = m_dir.filePath(QStringLiteral("tone.wav"));
    QProcess make;
    // A 2 s, 1000 Hz sine at 48000 Hz is made with ffmpeg's lavfi source. Without ffmpeg the test
    // is skipped, not failed.
    make.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=f=1000:d=2:r=48000"), tone});
    if (!make.waitForFinished(30000) || make.exitCode() != 0)
        ORDELLA_SKIP_WITHOUT_SESSION("ffmpeg cannot make a tone");

    auto worker = std::make_shared<SerialWorker>("itest-capture");
    ScreenCaptureKitManager manager(*sources, AudioCapture::createDefault(), worker);
    std::optional<bool> started;
    const QUrl base = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("files.caf")));
    // Mode both records the microphone and the system audio into separate files derived from this
    // base URL.
    manager.startRecording(base, FilesMenuRecordingMode::both, [&](bool ok) { started = ok; });
    ASSERT_TRUE(waitUntil([&] { return started.has_value(); }));
    ASSERT_TRUE(*started);

    QProcess play;
    // paplay sends the tone to the default sink, where only the system-audio capture should hear
    // it.
    play.start(QStringLiteral("paplay"), {tone});
    auto speech = speak(QStringLiteral("The microphone says this while the speaker plays a tone."));
    ASSERT_TRUE(waitForSpeech(*speech));
    ASSERT_TRUE(waitUntil([&] { return play.state() == QProcess::NotRunning; }, 10000));
    std::optional<std::pair<std::optional<QUrl>, std::optional<QUrl>>> files;
    // The callback gives the microphone file first and the system file second; either may be
    // empty.
    manager.stopRecording([&](std::optional<QUrl> mic, std::optional<QUrl> sys) { files = {{mic, sys}}; });
    ASSERT_TRUE(waitUntil([&] { return files.has_value(); }, 10000));
    ASSERT_TRUE(files->first && files->second);

    auto mic = MediaFile::decode(files->first->toLocalFile());
    auto sys = MediaFile::decode(files->second->toLocalFile());
    ASSERT_TRUE(std::holds_alternative<PcmAudio>(mic) && std::holds_alternative<PcmAudio>(sys));
    const auto &micPcm = std::get<PcmAudio>(mic);
    const auto &sysPcm = std::get<PcmAudio>(sys);
    for (const auto &url : {*files->first, *files->second}) {
        EXPECT_EQ(probe(url.toLocalFile()), QStringLiteral("caf,opus,1"));
    }
    const double sysTone = toneLevel(sysPcm.samples, 1000, 16000);
    const double micTone = toneLevel(micPcm.samples, 1000, 16000);
    RecordProperty("sysToneLevel", QString::number(sysTone, 'f', 4).toStdString());
    RecordProperty("micToneLevel", QString::number(micTone, 'f', 4).toStdString());
    RecordProperty("micSpeechRms", QString::number(loudestWindow(micPcm.samples, 16000), 'f', 4).toStdString());
    EXPECT_GT(sysTone, 0.03);
    // The tone must be at least 20 times weaker in the microphone file: with sysTone 0.4 the
    // microphone must read under 0.02. Speech must still show in the microphone file.
    EXPECT_LT(micTone, sysTone / 20);
    EXPECT_GT(loudestWindow(micPcm.samples, 16000), 0.03);
}

TEST_F(PulseAudioIntegrationTest, PlaybackAndEventSoundsReachTheSpeaker)
{
    auto sources = readySources();
    const QString monitor = sources->defaultSinkMonitorName();
    // The default sink's monitor carries everything played to the speaker, so listening there
    // hears both the file and the event sound.
    ASSERT_FALSE(monitor.isEmpty());
    std::vector<float> heard;
    std::mutex mutex;
    auto capture = AudioCapture::createDefault();
    AudioCapture::Request request;
    request.sourceName = monitor;
    // Samples arrive on the capture's thread, so appending is guarded by the mutex that the final
    // check also takes.
    auto listening = capture->start(request,
                                    [&](std::span<const float> samples) {
                                        std::lock_guard lock(mutex);
                                        heard.insert(heard.end(), samples.begin(), samples.end());
                                    },
                                    {});
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<AudioCaptureStream>>(listening));

    // One second of a 660 Hz sine at half scale and 16000 Hz.
    std::vector<float> tone(16000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * float(std::sin(2 * std::numbers::pi * 660.0 * double(i) / 16000));
    const QString path = m_dir.filePath(QStringLiteral("play.caf"));
    // encodeOpusCaf returns an error only on failure; an empty result means the file was written.
    ASSERT_FALSE(MediaFile::encodeOpusCaf(path, tone, 16000).has_value());
    AudioPlaybackManager player(AudioOutput::createDefault());
    std::optional<bool> started;
    player.playAudio(QUrl::fromLocalFile(path), [&](bool ok) { started = ok; });
    ASSERT_TRUE(waitUntil([&] { return started.has_value(); }));
    ASSERT_TRUE(*started);
    // currentURL is cleared when playback ends, which marks the file as played to its end.
    EXPECT_TRUE(waitUntil([&] { return !player.currentURL(); }, 10000)); // played to its end
    CanberraSoundEventPlayer events;
    events.play(QStringLiteral("dialog-information"));
    ASSERT_TRUE(events.waitForPending(std::chrono::seconds(10)));
    EXPECT_TRUE(events.lastError().isEmpty()) << events.lastError().toStdString();
    // Gives the last audio time to reach the monitor before the capture is stopped.
    pump(300);
    std::get<std::unique_ptr<AudioCaptureStream>>(listening)->stop();
    std::lock_guard lock(mutex);
    // The tone fills only part of what was heard, so its normalised level is diluted: 1 s at 0.5
    // within 4 s heard gives about 0.125. The threshold of 0.05 still allows a long capture.
    EXPECT_GT(toneLevel(heard, 660, 16000), 0.05);
}

} // namespace
