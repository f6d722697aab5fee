/*
 * Tests MicrophoneManager against FakeAudioSources, FakeSleepMonitor and a UserDefaults store in
 * its own test domain. The fixture points AudioHooks' appStatus and isDictationRecording at its
 * own fields, so a test can switch the app to recording or to a running dictation. TearDown resets
 * both hooks so they do not outlive the fixture they capture. Most tests build a manager, wait for
 * queued work to run, change the fake sources or stored settings, then check the selected mic, the
 * server's default source, and the volume and mute of sources.
 */
#include "audio/MicrophoneManager.h"
#include "AudioTestSupport.h"
#include "audio/AudioHooks.h"
#include "audio/DefaultInputDeviceListener.h"
#include "audio/InputDeviceListener.h"
#include "core/UserDefaults.h"
#include "doubles/FakeAudioSources.h"
#include "doubles/FakeSleepMonitor.h"

#include <gtest/gtest.h>

using namespace AudioTestSupport;

namespace {

class MicrophoneManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stored picks and preferences from earlier tests would change which device is chosen.
        m_defaults.clear();
        // The hooks capture this; TearDown must clear them before the fixture is destroyed.
        AudioHooks::shared().appStatus = [this] { return m_status; };
        AudioHooks::shared().isDictationRecording = [this] { return m_dictationRecording; };
    }
    void TearDown() override
    {
        AudioHooks::shared().appStatus = nullptr;
        AudioHooks::shared().isDictationRecording = nullptr;
        m_defaults.clear();
    }
    // The manager is returned only after the event loop has run, so its first selection is already
    // done when a test starts checking.
    std::unique_ptr<MicrophoneManager> makeManager()
    {
        auto manager = std::make_unique<MicrophoneManager>(m_sources, &m_sleep, m_defaults);
        pump(30); // the start-up choice
        return manager;
    }
    // Description of the source the fake server has as default, or an empty string when no source
    // matches.
    QString defaultDescription() const
    {
        for (const auto &s : m_sources.sources())
            if (s.name == m_sources.defaultSourceName())
                return s.description;
        return {};
    }

    // Holds the keys read here: preferExternalMicrophone, userSelectedMicDeviceName,
    // lastKnownInputDeviceID and setMicrophoneLevelToMaximum.
    UserDefaults m_defaults{QStringLiteral("OrdellaTest"), QStringLiteral("Microphone")};
    FakeAudioSources m_sources;
    FakeSleepMonitor m_sleep;
    // Returned by the appStatus hook; set to recording to test behaviour during a recording.
    AppActivity m_status = AppActivity::idle;
    // Returned by the isDictationRecording hook; while true, device changes are held back.
    bool m_dictationRecording = false;
};

TEST_F(MicrophoneManagerTest, TransportTypesComeFromTheDeviceBus)
{
    // "pci" and "platform" both count as built-in; an empty or unrecognised bus maps to unknown.
    const std::pair<const char *, MicDeviceTransportType> cases[] = {
        {"usb", MicDeviceTransportType::usb},           {"bluetooth", MicDeviceTransportType::bluetooth},
        {"pci", MicDeviceTransportType::builtin},       {"platform", MicDeviceTransportType::builtin},
        {"firewire", MicDeviceTransportType::firewire}, {"thunderbolt", MicDeviceTransportType::thunderbolt},
        {"", MicDeviceTransportType::unknown},          {"something", MicDeviceTransportType::unknown},
    };
    for (const auto &[bus, type] : cases)
        EXPECT_EQ(MicrophoneManager::transportTypeForBus(QString::fromLatin1(bus)), type) << bus;
}

TEST_F(MicrophoneManagerTest, ListsInputsWithoutMonitorsInServerOrder)
{
    // The third argument marks the second source as a monitor; it is left out, and the rest keep
    // the order they were added in.
    m_sources.addSource(QStringLiteral("Built-in Mic"), QStringLiteral("pci"));
    m_sources.addSource(QStringLiteral("Speaker Monitor"), QString(), QStringLiteral("speaker"));
    m_sources.addSource(QStringLiteral("Headset"), QStringLiteral("usb"));
    auto manager = makeManager();
    const auto mics = manager->mics();
    ASSERT_EQ(mics.size(), 2);
    EXPECT_EQ(mics[0].name, QStringLiteral("Built-in Mic"));
    EXPECT_EQ(mics[0].transportType, MicDeviceTransportType::builtin);
    EXPECT_EQ(mics[1].name, QStringLiteral("Headset"));
    EXPECT_EQ(mics[1].transportType, MicDeviceTransportType::usb);
}

TEST_F(MicrophoneManagerTest, ChoosesInTheDocumentedOrder)
{
    struct Device {
        const char *description;
        const char *bus;
    };
    struct Case {
        const char *name;
        std::vector<Device> devices;
        bool preferExternal;
        const char *userPick;
        const char *expected;
        // Index the fake gives its first source; with 0, an expected id of 0 is meaningful, which
        // is why expectedId is checked in that case.
        std::uint32_t firstIndex = 1;
        std::uint32_t expectedId = 0; // checked when not 0, or when firstIndex is 0
    };
    // Rules the cases trace out. When externals are preferred, the newest USB input wins over any
    // pick; Bluetooth is not treated as one. With no external, a stored pick that still exists
    // wins; otherwise the oldest input is chosen. When any USB input exists the pick is void, so
    // with no preference the oldest input wins: "USB A" at id 0 beats the picked "Built-in". Of
    // two devices with the picked name, the first wins.
    const Case cases[] = {
        {"newest external wins", {{"Built-in", "pci"}, {"USB A", "usb"}, {"USB B", "usb"}}, true, "", "USB B"},
        {"external not preferred: oldest ordinary input",
         {{"Built-in", "pci"}, {"USB A", "usb"}},
         false,
         "",
         "Built-in"},
        {"no external: oldest ordinary input",
         {{"Bluetooth", "bluetooth"}, {"Built-in", "pci"}},
         true,
         "",
         "Bluetooth"},
        {"no external: the user's pick", {{"Built-in", "pci"}, {"Second", "pci"}}, true, "Second", "Second"},
        {"no external, not preferred: the user's pick",
         {{"Built-in", "pci"}, {"Second", "pci"}},
         false,
         "Second",
         "Second"},
        {"an external outranks the user's pick", {{"Built-in", "pci"}, {"USB A", "usb"}}, true, "Built-in", "USB A"},
        {"an external voids the pick even when not preferred",
         {{"Built-in", "pci"}, {"Second", "pci"}, {"USB A", "usb"}},
         false,
         "Second",
         "Built-in"},
        {"a picked external gives way to a newer one",
         {{"Built-in", "pci"}, {"USB A", "usb"}, {"USB B", "usb"}},
         true,
         "USB A",
         "USB B"},
        {"a pick that is gone is passed over", {{"Built-in", "pci"}, {"USB A", "usb"}}, true, "Old Mic", "USB A"},
        {"two devices share the picked name: the first wins",
         {{"Twin", "pci"}, {"Twin", "pci"}, {"Other", "pci"}},
         true,
         "Twin",
         "Twin",
         1,
         1},
        {"a source with id 0 is a device", {{"Built-in", "pci"}, {"Second", "pci"}}, true, "", "Built-in", 0, 0},
        {"an external with id 0 among others",
         {{"USB A", "usb"}, {"Built-in", "pci"}},
         false,
         "Built-in",
         "USB A",
         0,
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeAudioSources sources;
        sources.setNextIndex(c.firstIndex);
        for (const auto &d : c.devices)
            sources.addSource(QString::fromLatin1(d.description), QString::fromLatin1(d.bus), QString(), 0.3f, true);
        m_defaults.clear();
        m_defaults.setValue(QStringLiteral("preferExternalMicrophone"), c.preferExternal);
        m_defaults.setValue(QStringLiteral("userSelectedMicDeviceName"), QString::fromLatin1(c.userPick));
        // No sleep monitor is needed for a direct selection call.
        MicrophoneManager manager(sources, nullptr, m_defaults);
        const auto chosen = manager.selectOptimalInputDevice(false, true);
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(chosen->name, QString::fromLatin1(c.expected));
        EXPECT_EQ(manager.selectedMic(), *chosen);
        if (c.expectedId != 0 || c.firstIndex == 0) {
            EXPECT_EQ(chosen->id, c.expectedId);
        }
        // The chosen device became the default, unmuted at full volume (id 0 too); an automatic
        // choice left the stored pick alone.
        EXPECT_EQ(sources.defaultSourceName(), sources.source(chosen->id).name);
        EXPECT_FLOAT_EQ(sources.source(chosen->id).volume, 1.0f);
        EXPECT_FALSE(sources.source(chosen->id).muted);
        // An automatic choice leaves the stored pick unchanged but records the chosen id as the
        // last known device.
        EXPECT_EQ(m_defaults.stringValue(QStringLiteral("userSelectedMicDeviceName")), QString::fromLatin1(c.userPick));
        EXPECT_EQ(m_defaults.intValue(QStringLiteral("lastKnownInputDeviceID")), int(chosen->id));
        // Lets queued notifications run before this iteration's sources and manager are destroyed.
        pump(20);
    }
}

TEST_F(MicrophoneManagerTest, NoInputLeavesTheDefaultAloneAndResetsTheSelection)
{
    // Only a monitor exists: no input is chosen, the selection is reset to an empty MicDevice, and
    // the default is never set.
    m_sources.addSource(QStringLiteral("Speaker Monitor"), QString(), QStringLiteral("speaker"));
    auto manager = makeManager();
    EXPECT_FALSE(manager->selectOptimalInputDevice(false, true).has_value());
    EXPECT_EQ(manager->selectedMic(), MicDevice{});
    EXPECT_TRUE(m_sources.setDefaultCalls.isEmpty());
}

TEST_F(MicrophoneManagerTest, RaisesTheChosenDeviceToFullVolumeUnmuted)
{
    struct Case {
        const char *name;
        float volume;
        bool muted;
        bool maximize;
        float expectedVolume;
        bool expectedMuted;
    };
    // The raise happens only with setMicrophoneLevelToMaximum on: a muted source is unmuted and
    // taken to full volume, and one already at 1.0 stays there.
    const Case cases[] = {
        {"low volume is raised", 0.2f, false, true, 1.0f, false},
        {"muted is unmuted first", 0.5f, true, true, 1.0f, false},
        {"full volume is left alone", 1.0f, false, true, 1.0f, false},
        {"setting off leaves it alone", 0.2f, true, false, 0.2f, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeAudioSources sources;
        const auto mic = sources.addSource(QStringLiteral("Mic"), QStringLiteral("pci"), QString(), c.volume, c.muted);
        m_defaults.clear();
        m_defaults.setValue(QStringLiteral("setMicrophoneLevelToMaximum"), c.maximize);
        MicrophoneManager manager(sources, nullptr, m_defaults);
        manager.selectOptimalInputDevice(false, true);
        pump(20);
        EXPECT_FLOAT_EQ(sources.source(mic.index).volume, c.expectedVolume);
        EXPECT_EQ(sources.source(mic.index).muted, c.expectedMuted);
    }
}

// The settings pane's switch raises the selected microphone, whatever its index; without one it does nothing.
TEST_F(MicrophoneManagerTest, TheSelectedMicrophoneIsRaisedOnRequestEvenAtIndexZero)
{
    // The mic gets index 0, so the test shows that id 0 still counts as a selected device.
    m_sources.setNextIndex(0);
    const auto mic = m_sources.addSource(QStringLiteral("Mic"), QStringLiteral("pci"), QString(), 0.2f, true);
    auto manager = makeManager();
    ASSERT_EQ(manager->selectedMic().id, 0u);
    ASSERT_EQ(manager->selectedMic().name, QStringLiteral("Mic"));
    // Lowers and mutes the mic again after the start-up choice raised it, so the explicit request
    // has something to change.
    m_sources.setSourceVolume(mic.index, 0.2f);
    m_sources.setSourceMuted(mic.index, true);
    pump(20);

    EXPECT_TRUE(manager->maximizeSelectedMicrophoneVolume());
    pump(20);
    EXPECT_FLOAT_EQ(m_sources.source(mic.index).volume, 1.0f);
    EXPECT_FALSE(m_sources.source(mic.index).muted);

    // With no sources there is no selected mic, so the request answers false.
    FakeAudioSources empty;
    MicrophoneManager none(empty, nullptr, m_defaults);
    EXPECT_FALSE(none.maximizeSelectedMicrophoneVolume());
}

TEST_F(MicrophoneManagerTest, RefreshesAreRateLimitedUnlessForcedAndFailWithoutAServer)
{
    m_sources.addSource(QStringLiteral("Mic"), QStringLiteral("pci"));
    auto manager = makeManager();
    // Lets the start-up refresh age past the 0.1 s limit, so the first explicit refresh goes
    // through.
    pump(150);
    EXPECT_EQ(std::get<bool>(manager->refreshMicDevices(QStringLiteral("test"))), true);
    EXPECT_EQ(std::get<bool>(manager->refreshMicDevices(QStringLiteral("test"))), false); // 0.1 s not passed
    EXPECT_EQ(std::get<bool>(manager->refreshMicDevices(QStringLiteral("test"), true)), true);

    // With the server not ready, a forced refresh returns a MicrophoneError, and the previous list
    // stays in place.
    m_sources.setReady(false);
    const auto failed = manager->refreshMicDevices(QStringLiteral("test"), true);
    EXPECT_TRUE(std::holds_alternative<MicrophoneError>(failed));
    EXPECT_EQ(manager->mics().size(), 1); // the old list stays
}

TEST_F(MicrophoneManagerTest, AServerThatAnswersLateStillGetsItsChoice)
{
    m_sources.addSource(QStringLiteral("Mic"), QStringLiteral("pci"));
    m_sources.setReady(false);
    auto manager = makeManager();
    // A menu asks before the server answered: nothing to choose, and the refresh was just made.
    EXPECT_FALSE(manager->selectOptimalInputDevice(false, false).has_value());
    // No further call is made: the manager chooses on its own once the server becomes ready,
    // within 1 s.
    m_sources.setReady(true);
    ASSERT_TRUE(waitUntil([&] { return manager->selectedMic().name == QStringLiteral("Mic"); }, 1000));
}

TEST_F(MicrophoneManagerTest, ANewExternalInputIsChosenEvenAfterTheUserPickedAnother)
{
    m_sources.addSource(QStringLiteral("Built-in"), QStringLiteral("pci"));
    m_sources.addSource(QStringLiteral("Second"), QStringLiteral("pci"));
    auto manager = makeManager();
    EXPECT_EQ(manager->selectedMic().name, QStringLiteral("Built-in"));

    // The user picks the second built-in input: it is chosen at once and kept by later choices.
    manager->selectMicByUser(manager->mics().at(1));
    EXPECT_EQ(manager->selectedMic().name, QStringLiteral("Second"));
    EXPECT_EQ(m_defaults.stringValue(QStringLiteral("userSelectedMicDeviceName")), QStringLiteral("Second"));
    pump(20);
    EXPECT_EQ(manager->selectOptimalInputDevice(false, false)->name, QStringLiteral("Second"));

    // A USB microphone is plugged in: it wins over the pick, unmuted at full volume.
    const auto usb = m_sources.addSource(QStringLiteral("USB Headset"), QStringLiteral("usb"), QString(), 0.3f, true);
    ASSERT_TRUE(waitUntil([&] { return manager->selectedMic().name == QStringLiteral("USB Headset"); }));
    pump(20);
    EXPECT_EQ(defaultDescription(), QStringLiteral("USB Headset"));
    EXPECT_FLOAT_EQ(m_sources.source(usb.index).volume, 1.0f);
    EXPECT_FALSE(m_sources.source(usb.index).muted);
    // The automatic choice does not overwrite the user's pick, which counts again once the USB one goes.
    EXPECT_EQ(m_defaults.stringValue(QStringLiteral("userSelectedMicDeviceName")), QStringLiteral("Second"));
    // Once the USB input is gone the stored pick applies again, since the automatic choice never
    // replaced it.
    m_sources.removeSource(usb.index);
    pump(30);
    EXPECT_EQ(manager->selectOptimalInputDevice(false, false)->name, QStringLiteral("Second"));
}

TEST_F(MicrophoneManagerTest, APickIsSelectedAndRaisedAtOnce)
{
    m_sources.addSource(QStringLiteral("Built-in"), QStringLiteral("pci"));
    const auto quiet = m_sources.addSource(QStringLiteral("Quiet"), QStringLiteral("pci"), QString(), 0.2f, true);
    auto manager = makeManager();
    QList<MicDevice> announced;
    QObject::connect(manager.get(), &MicrophoneManager::selectedMicChanged,
                     [&](const MicDevice &mic) { announced << mic; });
    // The selection, signal, volume, unmute and new default all happen inside this call, before
    // any event loop turn.
    manager->selectMicByUser(manager->mics().at(1));
    // No event loop turn in between: what a recording started now would read.
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced.front().name, QStringLiteral("Quiet"));
    EXPECT_EQ(manager->inputVolume(quiet.index), 1.0f);
    EXPECT_EQ(manager->inputDeviceMuteState(quiet.index), false);
    EXPECT_EQ(m_sources.defaultSourceName(), quiet.name);
}

TEST_F(MicrophoneManagerTest, DeviceChangesWaitWhileTheDictationRecordsButWakeDoesNot)
{
    m_sources.addSource(QStringLiteral("Built-in"), QStringLiteral("pci"));
    auto manager = makeManager();
    m_dictationRecording = true;
    // While a dictation records, the new USB input is not chosen.
    m_sources.addSource(QStringLiteral("USB Headset"), QStringLiteral("usb"));
    pump(50);
    EXPECT_EQ(manager->selectedMic().name, QStringLiteral("Built-in"));

    // Monitors are not input devices.
    m_dictationRecording = false;
    const int before = m_sources.setDefaultCalls.size();
    // Adding a monitor source must not make the manager set a default.
    m_sources.addSource(QStringLiteral("Monitor"), QString(), QStringLiteral("sink"));
    pump(50);
    EXPECT_EQ(m_sources.setDefaultCalls.size(), before);

    m_dictationRecording = true;
    // A wake triggers a fresh choice even while the dictation records, and that picks up the USB
    // input held back earlier.
    m_sleep.wake();
    ASSERT_TRUE(waitUntil([&] { return manager->selectedMic().name == QStringLiteral("USB Headset"); }));
}

TEST_F(MicrophoneManagerTest, AnOutsideDefaultChangeIsFollowedButOurOwnIsNot)
{
    m_sources.addSource(QStringLiteral("A"), QStringLiteral("pci"));
    const auto b = m_sources.addSource(QStringLiteral("B"), QStringLiteral("pci"));
    auto manager = makeManager();
    pump(30);
    // Our own change (start-up choice of A, already default) left no suppression pending.
    EXPECT_FALSE(manager->suppressNextInputCallback());

    // The desktop makes B the default: a new choice runs (and chooses by the rules: A).
    m_sources.changeDefaultFromOutside(b.name);
    ASSERT_TRUE(waitUntil([&] { return defaultDescription() == QStringLiteral("A"); }));
    pump(30);
    EXPECT_FALSE(manager->suppressNextInputCallback()); // the callback for our own change was swallowed

    // While recording only a warning: the default stays where the desktop put it.
    m_status = AppActivity::recording;
    // While recording, the default stays where the desktop put it.
    m_sources.changeDefaultFromOutside(b.name);
    pump(50);
    EXPECT_EQ(defaultDescription(), QStringLiteral("B"));
}

TEST_F(MicrophoneManagerTest, TheSuppressionIsSpentEvenWhenItsCallbackComesWhileRecording)
{
    // Our own default change, its callback arriving while recording, then the user's own change.
    struct Case {
        const char *name;
        AppActivity statusAtOurCallback;
    };
    // Each case builds its own sources and manager, so the suppression state starts fresh.
    for (const Case c : {Case{"idle", AppActivity::idle}, Case{"recording", AppActivity::recording}}) {
        SCOPED_TRACE(c.name);
        FakeAudioSources sources;
        const auto a = sources.addSource(QStringLiteral("A"), QStringLiteral("pci"));
        const auto b = sources.addSource(QStringLiteral("B"), QStringLiteral("pci"));
        m_defaults.clear();
        m_status = AppActivity::idle;
        MicrophoneManager manager(sources, nullptr, m_defaults);
        pump(30);
        // The pick changes the server default, so the manager expects one callback of its own and
        // marks it to be ignored.
        manager.selectMicByUser(manager.mics().at(1)); // B: the default changes, a callback will come
        EXPECT_TRUE(manager.suppressNextInputCallback());
        m_status = c.statusAtOurCallback;
        pump(30);
        // The expected callback arrived and cleared the mark, whether the app was idle or
        // recording at that moment.
        EXPECT_FALSE(manager.suppressNextInputCallback());

        // The desktop makes A the default: followed (a new choice runs, which keeps the pick B).
        m_status = AppActivity::idle;
        // Because the pick B stands, the choice after this outside change sets B back as the
        // default.
        sources.changeDefaultFromOutside(a.name);
        ASSERT_TRUE(waitUntil([&] { return sources.defaultSourceName() == b.name; }));
    }
}

} // namespace
