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
        m_defaults.clear();
        AudioHooks::shared().appStatus = [this] { return m_status; };
        AudioHooks::shared().isDictationRecording = [this] { return m_dictationRecording; };
    }
    void TearDown() override
    {
        AudioHooks::shared().appStatus = nullptr;
        AudioHooks::shared().isDictationRecording = nullptr;
        m_defaults.clear();
    }
    std::unique_ptr<MicrophoneManager> makeManager()
    {
        auto manager = std::make_unique<MicrophoneManager>(m_sources, &m_sleep, m_defaults);
        pump(30); // the start-up choice
        return manager;
    }
    QString defaultDescription() const
    {
        for (const auto &s : m_sources.sources())
            if (s.name == m_sources.defaultSourceName())
                return s.description;
        return {};
    }

    UserDefaults m_defaults{QStringLiteral("OrdellaTest"), QStringLiteral("Microphone")};
    FakeAudioSources m_sources;
    FakeSleepMonitor m_sleep;
    AppActivity m_status = AppActivity::idle;
    bool m_dictationRecording = false;
};

TEST_F(MicrophoneManagerTest, TransportTypesComeFromTheDeviceBus)
{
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
    };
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
        {"the user's pick beats an external", {{"Built-in", "pci"}, {"USB A", "usb"}}, true, "Built-in", "Built-in"},
        {"a pick that is gone is passed over", {{"Built-in", "pci"}, {"USB A", "usb"}}, true, "Old Mic", "USB A"},
        {"two devices share the picked name: the first wins",
         {{"Twin", "pci"}, {"Twin", "pci"}, {"Other", "pci"}},
         true,
         "Twin",
         "Twin"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeAudioSources sources;
        for (const auto &d : c.devices)
            sources.addSource(QString::fromLatin1(d.description), QString::fromLatin1(d.bus));
        m_defaults.clear();
        m_defaults.setValue(QStringLiteral("preferExternalMicrophone"), c.preferExternal);
        m_defaults.setValue(QStringLiteral("userSelectedMicDeviceName"), QString::fromLatin1(c.userPick));
        MicrophoneManager manager(sources, nullptr, m_defaults);
        const auto chosen = manager.selectOptimalInputDevice(false, true);
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(chosen->name, QString::fromLatin1(c.expected));
        EXPECT_EQ(manager.selectedMic(), *chosen);
        if (QString::fromLatin1(c.name).contains(QLatin1String("first wins"))) {
            EXPECT_EQ(chosen->id, 1u);
        }
        // The chosen device became the default; an automatic choice left the stored pick alone.
        EXPECT_EQ(sources.defaultSourceName(), sources.source(chosen->id).name);
        EXPECT_EQ(m_defaults.stringValue(QStringLiteral("userSelectedMicDeviceName")), QString::fromLatin1(c.userPick));
        EXPECT_EQ(m_defaults.intValue(QStringLiteral("lastKnownInputDeviceID")), int(chosen->id));
        pump(20);
    }
}

TEST_F(MicrophoneManagerTest, NoInputLeavesTheDefaultAloneAndResetsTheSelection)
{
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

TEST_F(MicrophoneManagerTest, RefreshesAreRateLimitedUnlessForcedAndFailWithoutAServer)
{
    m_sources.addSource(QStringLiteral("Mic"), QStringLiteral("pci"));
    auto manager = makeManager();
    pump(150);
    EXPECT_EQ(std::get<bool>(manager->refreshMicDevices(QStringLiteral("test"))), true);
    EXPECT_EQ(std::get<bool>(manager->refreshMicDevices(QStringLiteral("test"))), false); // 0.1 s not passed
    EXPECT_EQ(std::get<bool>(manager->refreshMicDevices(QStringLiteral("test"), true)), true);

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
    m_sources.setReady(true);
    ASSERT_TRUE(waitUntil([&] { return manager->selectedMic().name == QStringLiteral("Mic"); }, 1000));
}

TEST_F(MicrophoneManagerTest, ANewInputIsChosenUnlessTheUserPickedAnother)
{
    m_sources.addSource(QStringLiteral("Built-in"), QStringLiteral("pci"));
    auto manager = makeManager();
    EXPECT_EQ(manager->selectedMic().name, QStringLiteral("Built-in"));

    const auto usb = m_sources.addSource(QStringLiteral("USB Headset"), QStringLiteral("usb"), QString(), 0.3f, true);
    ASSERT_TRUE(waitUntil([&] { return manager->selectedMic().name == QStringLiteral("USB Headset"); }));
    pump(20);
    EXPECT_EQ(defaultDescription(), QStringLiteral("USB Headset"));
    EXPECT_FLOAT_EQ(m_sources.source(usb.index).volume, 1.0f);
    EXPECT_FALSE(m_sources.source(usb.index).muted);

    // The user picks the built-in microphone; a further device does not take over, nor does a restart.
    manager->selectMicByUser(manager->mics().first());
    pump(20);
    EXPECT_EQ(m_defaults.stringValue(QStringLiteral("userSelectedMicDeviceName")), QStringLiteral("Built-in"));
    m_sources.addSource(QStringLiteral("USB Camera"), QStringLiteral("usb"));
    pump(50);
    EXPECT_EQ(manager->selectedMic().name, QStringLiteral("Built-in"));
    EXPECT_EQ(defaultDescription(), QStringLiteral("Built-in"));

    manager.reset();
    m_sources.changeDefaultFromOutside(m_sources.sourceByDescription(QStringLiteral("USB Camera"))->name);
    auto restarted = makeManager();
    EXPECT_EQ(restarted->selectedMic().name, QStringLiteral("Built-in"));
    EXPECT_EQ(defaultDescription(), QStringLiteral("Built-in"));
}

TEST_F(MicrophoneManagerTest, DeviceChangesWaitWhileTheDictationRecordsButWakeDoesNot)
{
    m_sources.addSource(QStringLiteral("Built-in"), QStringLiteral("pci"));
    auto manager = makeManager();
    m_dictationRecording = true;
    m_sources.addSource(QStringLiteral("USB Headset"), QStringLiteral("usb"));
    pump(50);
    EXPECT_EQ(manager->selectedMic().name, QStringLiteral("Built-in"));

    // Monitors are not input devices.
    m_dictationRecording = false;
    const int before = m_sources.setDefaultCalls.size();
    m_sources.addSource(QStringLiteral("Monitor"), QString(), QStringLiteral("sink"));
    pump(50);
    EXPECT_EQ(m_sources.setDefaultCalls.size(), before);

    m_dictationRecording = true;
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
    m_sources.changeDefaultFromOutside(b.name);
    pump(50);
    EXPECT_EQ(defaultDescription(), QStringLiteral("B"));
}

} // namespace
