/*
 * Drives the shortcut handlers through key-down and key-up sequences and checks the recorders
 * made, their stops, the recording duration timer, the tap time limit, the show-tab actions,
 * unknown actions and the continuous voice-to-text toggle. Table-driven suites cover hold versus
 * tap from different starting states and continuous speech from each state. The other tests cover
 * a second tap before recording starts, the clamping of the time limit and its expiry, and how
 * release and cancel disarm the timer. Each case builds a fresh harness.
 */
#include "DictationHarness.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Hold and tap per state, for a recording action.
struct PressCase {
    const char *name;
    // true makes the shortcut stop on key release; false makes it a tap, where only a second press
    // stops the recording.
    bool hold;
    AppActivity stateBefore;
    // Events: 'd' key down, 'u' key up.
    const char *keys;
    // recordersMade and stops are totals over all recorders; timerArmed is whether the duration
    // timer runs after the last key.
    int recordersMade;
    int stops;
    bool timerArmed;
};

class RecordingPressTest : public ::testing::TestWithParam<PressCase> {};

TEST_P(RecordingPressTest, PressesDriveTheRecording)
{
    const PressCase &c = GetParam();
    DictationHarness h;
    if (c.stateBefore != AppActivity::idle)
        h.controller().setupMenuWithRecording(c.stateBefore);
    if (c.stateBefore == AppActivity::processing)
        h.controller().setupMenuWithTranslation();
    const auto s = DictationHarness::shortcut(ShortcutAction::recordAndTranscribe, c.hold);
    for (const char *k = c.keys; *k; ++k) {
        // Advancing 1 s before each key gives every event its own time on the harness clock.
        h.clock.advance(1s);
        if (*k == 'd')
            h.press(s);
        else
            h.release(s);
    }
    int stops = 0;
    for (FakeRecorder *r : h.recorders.made)
        stops += r->stops;
    EXPECT_EQ(int(h.recorders.made.size()), c.recordersMade);
    EXPECT_EQ(stops, c.stops);
    EXPECT_EQ(h.controller().recordingDurationTimerActive(), c.timerArmed);
}

// Per the table, a tap's release changes nothing and leaves the timer running, while "dudu" makes
// one recorder and stops it once; from processing or continuous speech no recorder is made.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingPressTest,
    ::testing::Values(PressCase{"holdDown", true, AppActivity::idle, "d", 1, 0, true},
                      PressCase{"holdDownUp", true, AppActivity::idle, "du", 1, 1, false},
                      PressCase{"tapDown", false, AppActivity::idle, "d", 1, 0, true},
                      PressCase{"tapDownUp", false, AppActivity::idle, "du", 1, 0, true},
                      PressCase{"tapTwice", false, AppActivity::idle, "dudu", 1, 1, false},
                      PressCase{"tapWhileProcessing", false, AppActivity::processing, "d", 0, 0, false},
                      PressCase{"holdWhileContinuous", true, AppActivity::continuousSpeechActive, "du", 0, 0, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ShortcutActions, SecondTapWhileAcceptingStopsTheRecordingOnceItRuns)
{
    DictationHarness h;
    const auto s = DictationHarness::shortcut(ShortcutAction::recordAndTranscribe, false);
    // The second tap arrives before the queued recording start has run; after the drain there is
    // still one recorder, stopped once, with the timer off.
    h.handlers().keyDown(s);
    h.handlers().keyDown(s);
    DictationHarness::drain();
    ASSERT_EQ(h.recorders.made.size(), 1u);
    EXPECT_EQ(h.recorders.last()->stops, 1);
    EXPECT_FALSE(h.controller().recordingDurationTimerActive());
}

TEST(ShortcutActions, TapTimeLimitIsAtLeastOneMinute)
{
    struct Case {
        int stored;
        int minutes;
    };
    // Stored minutes are clamped to at least 1: 10 stays 10, 0 and -5 become 1, and INT_MAX
    // becomes 24 * 60 = 1440, so the limit is at most one day.
    for (const Case c : {Case{10, 10}, Case{1, 1}, Case{0, 1}, Case{-5, 1}, Case{INT_MAX, 24 * 60}}) {
        DictationHarness h;
        h.settings.tapMinutes = c.stored;
        h.press(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe, false));
        EXPECT_EQ(h.controller().recordingDurationTimerInterval(), std::chrono::minutes(c.minutes)) << c.stored;
    }
}

TEST(ShortcutActions, TimeLimitStopsTapAndHoldRecordings)
{
    // A hold whose key release never comes (lost, or a Dock item that has none) ends like a tap.
    for (const bool hold : {false, true}) {
        SCOPED_TRACE(hold);
        DictationHarness h;
        // One stored minute lasts 30 ms here, so with tapMinutes 1 the timer fires within
        // qWaitFor's 5 s, stops the recorder once, moves to processing and disarms itself.
        h.controller().setMinuteLength(30ms);
        h.settings.tapMinutes = 1;
        h.press(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe, hold));
        ASSERT_EQ(h.status(), AppActivity::recording);
        EXPECT_TRUE(h.controller().recordingDurationTimerActive());
        EXPECT_TRUE(QTest::qWaitFor([&] { return h.recorders.last()->stops == 1; }, 5000));
        EXPECT_EQ(h.recorders.last()->stops, 1);
        EXPECT_EQ(h.status(), AppActivity::processing);
        EXPECT_FALSE(h.controller().recordingDurationTimerActive());
    }
}

TEST(ShortcutActions, HoldReleaseEndsTheTimeLimit)
{
    DictationHarness h;
    // Hold recordings arm the timer too, here for the AI action with item "x"; the release stops
    // the recorder once and must disarm it.
    const auto s = DictationHarness::shortcut(ShortcutAction::recordAndProcessWithAI, true, QStringLiteral("x"));
    h.press(s);
    ASSERT_TRUE(h.controller().recordingDurationTimerActive());
    h.release(s);
    EXPECT_EQ(h.recorders.last()->stops, 1);
    EXPECT_FALSE(h.controller().recordingDurationTimerActive());
}

TEST(ShortcutActions, ReturnToIdleEndsTheTimeLimit)
{
    DictationHarness h;
    h.press(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe, false));
    ASSERT_TRUE(h.controller().recordingDurationTimerActive());
    // Cancelling must disarm the timer of a tap recording that is still running.
    h.controller().cancelRecordingAndProcessing();
    EXPECT_FALSE(h.controller().recordingDurationTimerActive());
}

TEST(ShortcutActions, ShowActionsOpenTheirTabs)
{
    DictationHarness h;
    for (const ShortcutAction action : {ShortcutAction::showIntelligence, ShortcutAction::showHistory,
                                        ShortcutAction::showSubstitutions, ShortcutAction::showFileToText}) {
        const auto s = DictationHarness::shortcut(action);
        h.press(s);
        h.release(s);
    }
    // Each show action, pressed and released in turn, opens its tab in the same order and leaves
    // the activity idle.
    EXPECT_EQ(h.windows.tabs, (QStringList{QStringLiteral("AI"), QStringLiteral("History"),
                                           QStringLiteral("Substitutions"), QStringLiteral("Files")}));
    EXPECT_EQ(h.status(), AppActivity::idle);
}

TEST(ShortcutActions, UnknownStoredActionRunsNothing)
{
    DictationHarness h;
    DictationShortcut s = DictationHarness::shortcut(ShortcutAction::recordAndTranscribe);
    // This raw value is not accepted as any action, so the press makes no recorder.
    s.shortcutActionRawValue = QStringLiteral("RecordAndTranscribe");
    h.press(s);
    EXPECT_TRUE(h.recorders.made.empty());
}

// Continuous voice to text toggles whatever the hold flag, and only from idle.
struct ContinuousCase {
    const char *name;
    AppActivity stateBefore;
    // Whether the continuous-speech double's start succeeds; starts and stops count the calls made
    // to it.
    bool startWorks;
    AppActivity stateAfter;
    int starts;
    int stops;
};

class ContinuousToggleTest : public ::testing::TestWithParam<ContinuousCase> {};

TEST_P(ContinuousToggleTest, Toggle)
{
    const ContinuousCase &c = GetParam();
    DictationHarness h;
    h.continuousSpeech.startWorks = c.startWorks;
    if (c.stateBefore == AppActivity::continuousSpeechActive) {
        h.press(DictationHarness::shortcut(ShortcutAction::continuousVoiceToText));
        // To begin from the active state, a first press turns continuous speech on and the start
        // count is reset, so the expectations count only the press under test.
        h.continuousSpeech.starts = 0;
    } else if (c.stateBefore != AppActivity::idle) {
        h.controller().setupMenuWithRecording(c.stateBefore);
    }
    // Although this shortcut is a hold, a press and release make a single toggle rather than a
    // start followed by a stop.
    const auto s = DictationHarness::shortcut(ShortcutAction::continuousVoiceToText, true);
    h.press(s);
    h.release(s);
    EXPECT_EQ(h.status(), c.stateAfter);
    EXPECT_EQ(h.continuousSpeech.starts, c.starts);
    EXPECT_EQ(h.continuousSpeech.stops, c.stops);
}

// A failed start stays idle but still counts one start; during a recording or a files-menu
// recording the toggle does nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContinuousToggleTest,
    ::testing::Values(ContinuousCase{"fromIdle", AppActivity::idle, true, AppActivity::continuousSpeechActive, 1, 0},
                      ContinuousCase{"startFails", AppActivity::idle, false, AppActivity::idle, 1, 0},
                      ContinuousCase{"fromActive", AppActivity::continuousSpeechActive, true, AppActivity::idle, 0, 1},
                      ContinuousCase{"whileRecording", AppActivity::recording, true, AppActivity::recording, 0, 0},
                      ContinuousCase{"whileFilesRecord", AppActivity::filesMenuViewRecording, true,
                                     AppActivity::filesMenuViewRecording, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
