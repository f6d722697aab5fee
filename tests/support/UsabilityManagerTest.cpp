/*
 * Tests UsabilityManager through probe lambdas and a FakeClock. The manager checks once from its
 * constructor at time 0. The debounce cases show how later checkUsability calls are folded into
 * checks spaced by a quiet time. Other tests map probe answers to active warnings, follow a
 * changed permission with its notifications, and check the warning texts.
 */
#include "support/UsabilityManager.h"

#include "FakeClock.h"

#include <gtest/gtest.h>

namespace {

struct Probe {
    bool microphone = true;
    bool accessibility = true;
    // Counts calls of the microphone probe, one per check.
    int microphoneAsked = 0;
};

std::unique_ptr<UsabilityManager> makeManager(Probe &probe, FakeClock &clock)
{
    // The lambdas capture the probe by reference, so it must outlive the manager.
    return std::make_unique<UsabilityManager>(UsabilityManager::Probes{[&probe] {
                                                                           ++probe.microphoneAsked;
                                                                           return probe.microphone;
                                                                       },
                                                                       [&probe] { return probe.accessibility; }},
                                              UsabilityManager::Clock{clock.nowFunction(), clock.callLaterFunction()});
}

struct DebounceCase {
    const char *name;
    std::vector<qint64> callsAtMs; // after the constructor's check at 0
    // The number of checks made by 1 s, then their fake times in ms.
    int checksBy1s;
    std::vector<qint64> checkTimes;
};

class DebounceTest : public ::testing::TestWithParam<DebounceCase> {};

TEST_P(DebounceTest, foldsCallsIntoOneTrailingCheck)
{
    const DebounceCase &c = GetParam();
    Probe probe;
    FakeClock clock;
    std::vector<qint64> checkTimes;
    auto manager =
        std::make_unique<UsabilityManager>(UsabilityManager::Probes{[&] {
                                                                        // Records the fake time of every check, since each
                                                                        // check calls this probe.
                                                                        checkTimes.push_back(clock.now);
                                                                        return true;
                                                                    },
                                                                    [] { return true; }},
                                           UsabilityManager::Clock{clock.nowFunction(), clock.callLaterFunction()});
    for (const qint64 at : c.callsAtMs) {
        clock.advanceTo(at);
        manager->checkUsability();
    }
    // Running to 1 s lets any deferred trailing check fire.
    clock.advanceTo(1000);
    EXPECT_EQ(int(checkTimes.size()), c.checksBy1s) << c.name;
    EXPECT_EQ(checkTimes, c.checkTimes) << c.name;
    // No timer may be left pending once the trailing check has run.
    EXPECT_EQ(clock.pendingCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, DebounceTest,
    ::testing::Values(
        // The constructor checks at 0; a call at 0.2 s is skipped and leaves one check just after 0.33 s.
        DebounceCase{"0 and 0.2 s", {200}, 2, {0, 331}}, DebounceCase{"0 and 0.5 s", {500}, 2, {0, 500}},
        // Exactly 0.33 s after the last check is still within it.
        DebounceCase{"0 and 0.33 s", {330}, 2, {0, 331}},
        // A burst leaves a single trailing check.
        DebounceCase{"burst", {0, 100, 200, 300}, 2, {0, 331}},
        // A call during the trailing check's own quiet time schedules the next one.
        DebounceCase{"burst then more", {100, 400}, 3, {0, 331, 662}}),
    [](const auto &info) {
        std::string name = info.param.name;
        std::replace_if(
            name.begin(), name.end(), [](char ch) { return !std::isalnum(uint8_t(ch)); }, '_');
        return name;
    });

struct ProbeCase {
    bool microphone;
    bool accessibility;
    QList<UsabilityWarning> expected;
};

TEST(UsabilityManagerTest, probeAnswersGiveActiveWarnings)
{
    const std::vector<ProbeCase> cases{
        {true, true, {}},
        {false, true, {UsabilityWarning::microphone}},
        {true, false, {UsabilityWarning::accessibility}},
        {false, false, {UsabilityWarning::microphone, UsabilityWarning::accessibility}},
    };
    for (const ProbeCase &c : cases) {
        Probe probe{c.microphone, c.accessibility};
        FakeClock clock;
        auto manager = makeManager(probe, clock);
        EXPECT_EQ(manager->sortedActiveWarnings(), c.expected) << c.microphone << c.accessibility;
        // These probes never make screenCapture active.
        EXPECT_FALSE(manager->isActive(UsabilityWarning::screenCapture));
    }
}

TEST(UsabilityManagerTest, laterCheckFollowsChangedPermissionAndTellsObservers)
{
    Probe probe{false, false};
    FakeClock clock;
    auto manager = makeManager(probe, clock);
    // Both probes answer false at construction, giving two active warnings.
    ASSERT_EQ(manager->activeWarnings().size(), 2);
    int notified = 0;
    QObject::connect(manager.get(), &UsabilityManager::activeWarningsChanged, [&] { ++notified; });

    probe.accessibility = true;
    clock.advanceTo(500);
    manager->checkUsability();
    EXPECT_EQ(manager->sortedActiveWarnings(), QList<UsabilityWarning>{UsabilityWarning::microphone});
    EXPECT_EQ(notified, 2); // once per warning checked

    // A grant noticed within the quiet time still arrives, through the trailing check.
    probe.microphone = true;
    clock.advanceTo(600);
    // At 600 ms the call is within the quiet time after the check at 500, so microphone stays
    // active until the trailing check at 831, before 900.
    manager->checkUsability();
    EXPECT_TRUE(manager->isActive(UsabilityWarning::microphone));
    clock.advanceTo(900);
    EXPECT_TRUE(manager->activeWarnings().isEmpty());
}

TEST(UsabilityManagerTest, texts)
{
    EXPECT_EQ(UsabilityWarnings::title(UsabilityWarning::microphone), QStringLiteral("Microphone Warning"));
    EXPECT_EQ(UsabilityWarnings::title(UsabilityWarning::accessibility), QStringLiteral("Accessibility Warning"));
    EXPECT_EQ(UsabilityWarnings::message(UsabilityWarning::microphone),
              QStringLiteral("Used to record your voice for transcription."));
    // Only part of the accessibility help text is checked: it must mention X11.
    EXPECT_TRUE(UsabilityWarnings::helpText(UsabilityWarning::accessibility).contains(QStringLiteral("X11")));
}

} // namespace
