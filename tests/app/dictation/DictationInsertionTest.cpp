/*
 * Drives a DictationHarness through press, record, upload and reply, and checks where the
 * transcript lands compared with the application that was in front when recording began. It also
 * checks how cancellation, empty text, substitutions and the stop sound affect insertion. The last
 * group checks that each state change sets the status, overlay and status image together. Every
 * test builds a fresh harness, so each double starts empty, and the press and release helpers
 * drain queued GUI work before any assertion.
 */
#include "DictationHarness.h"

#include <gtest/gtest.h>

namespace {

// Two distinct frontmost identifiers: kTarget is in front when recording starts, and kOther stands
// in for a different application in front at insertion time.
constexpr qint64 kTarget = 4242;
constexpr qint64 kOther = 777;

// Where the text goes, depending on what is in front when it is inserted.
struct TargetCase {
    const char *name;
    // nullopt means nothing is in front when the text is inserted.
    std::optional<qint64> frontAtInsertion;
    bool targetRunning;
    // What the fake frontmost double answers when the flow asks it to bring the target forward;
    // nullopt leaves the request pending.
    std::optional<bool> activationResult;
    // Expected outcomes: injected means typed into the target, onClipboard means left on the
    // clipboard instead, and userTold means exactly one alert.
    bool injected;
    bool onClipboard;
    bool userTold;
    // Every activation request the flow is expected to make, in order; empty means the flow never
    // tried to activate anything.
    std::vector<qint64> activations;
};

class DictationTargetTest : public ::testing::TestWithParam<TargetCase> {};

// Trace "activationFails": kTarget is captured at start and kOther is in front at reply time. The
// flow asks to activate kTarget once and gets false, so "hello" goes only to the clipboard with
// one alert. In "stillInFront" the target is already in front, so no activation is requested.
TEST_P(DictationTargetTest, TextGoesToTheApplicationInFrontWhenRecordingBegan)
{
    const TargetCase &c = GetParam();
    DictationHarness h;
    h.frontmost.front = kTarget;
    h.recordAndUpload(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
    // The front application changes after the upload but before the reply, because insertion is
    // decided when the transcript arrives, not when recording stops.
    h.frontmost.front = c.frontAtInsertion;
    if (!c.targetRunning)
        h.frontmost.running.remove(kTarget);
    h.frontmost.activationResult = c.activationResult;
    h.uploader.replyAndFinish(DictationHarness::transcript(QStringLiteral("hello")));

    EXPECT_EQ(h.frontmost.activations, c.activations);
    EXPECT_EQ(h.inserter.injected, c.injected ? QStringList{QStringLiteral("hello")} : QStringList{});
    EXPECT_EQ(h.inserter.clipboard, c.onClipboard ? QStringList{QStringLiteral("hello")} : QStringList{});
    EXPECT_EQ(h.alerts.alerts.size(), c.userTold ? 1u : 0u);
    // Every case ends idle, including those where the text could not be injected.
    EXPECT_EQ(h.status(), AppActivity::idle);
}

// In "targetGone" no activation is attempted at all: a target that is no longer running is not
// activated, and the text falls back to the clipboard.
INSTANTIATE_TEST_SUITE_P(
    Cases, DictationTargetTest,
    ::testing::Values(TargetCase{"stillInFront", kTarget, true, true, true, false, false, {}},
                      TargetCase{"otherInFrontActivated", kOther, true, true, true, false, false, {kTarget}},
                      TargetCase{"nothingInFrontActivated", std::nullopt, true, true, true, false, false, {kTarget}},
                      TargetCase{"activationFails", kOther, true, false, false, true, true, {kTarget}},
                      TargetCase{"targetGone", kOther, false, true, false, true, true, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// With nothing in front at the start, no target is captured, so kOther in front later causes no
// activation and the text is injected where it is.
TEST(DictationInsertion, NoTargetWhenNothingWasInFrontAtTheStart)
{
    DictationHarness h;
    h.frontmost.front.reset();
    h.recordAndUpload(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
    h.frontmost.front = kOther;
    h.uploader.replyAndFinish(DictationHarness::transcript(QStringLiteral("hello")));
    EXPECT_TRUE(h.frontmost.activations.empty());
    EXPECT_EQ(h.inserter.injected, QStringList{QStringLiteral("hello")});
}

// reply without finish, together with a reset activationResult, leaves the activation unanswered,
// so the cancel arrives while the flow waits for it.
TEST(DictationInsertion, CancelWhileActivatingTheTargetInsertsNothing)
{
    DictationHarness h;
    h.recordAndUpload(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
    h.frontmost.front = kOther;
    h.frontmost.activationResult.reset();
    h.uploader.reply(DictationHarness::transcript(QStringLiteral("hello")));
    // Without a pending activation the cancel would land at another point and the test would prove
    // nothing.
    ASSERT_TRUE(h.frontmost.pendingActivation);
    h.controller().cancelRecordingAndProcessing();
    h.frontmost.answerActivation(true);
    EXPECT_TRUE(h.inserter.injected.isEmpty());
}

// Runs once with the stop sound off and once with it on; the general sound setting is off both
// times. The substitution only matches upper case, so it proves ordering: "hello there" becomes
// "HELLO THERE" and then "HI THERE". Run in the other order, it would find nothing.
TEST(DictationInsertion, SubstitutionsApplyAfterTheCaseTransformAndTheStopSoundFollowsItsSetting)
{
    for (const bool stopSound : {false, true}) {
        DictationHarness h;
        h.settings.sound = false;
        h.settings.stopSound = stopSound;
        h.inserter.substitutions = [](const QString &t) {
            return QString(t).replace(QStringLiteral("HELLO"), QStringLiteral("HI"));
        };
        h.recordAndUpload(DictationHarness::shortcut(ShortcutAction::recordAndTranscribeToCaps));
        h.uploader.replyAndFinish(DictationHarness::transcript(QStringLiteral("hello there")));
        EXPECT_EQ(h.inserter.injected, QStringList{QStringLiteral("HI THERE")});
        EXPECT_EQ(h.sounds.played, stopSound ? QStringList{QStringLiteral("Blow")} : QStringList{});
    }
}

TEST(DictationInsertion, EmptyTextInsertsNothingButReturnsToIdle)
{
    DictationHarness h;
    h.settings.stopSound = true;
    // Starts true, so the test fails if the callback is never called rather than called with
    // false.
    bool reported = true;
    h.controller().performPastingOnMainThread(QString(), [&](bool ok) { reported = ok; });
    EXPECT_FALSE(reported);
    EXPECT_TRUE(h.inserter.injected.isEmpty());
    EXPECT_TRUE(h.sounds.played.isEmpty());
    // Even with nothing pasted, the status image returns to the idle one.
    EXPECT_EQ(h.statusImage.last(), QStringLiteral("micro_status"));
}

// The three transitions: state, overlay and image together.
TEST(DictationTransitions, EachStateShowsItsOverlayAndImage)
{
    struct Case {
        std::function<void(DictationController &)> transition;
        AppActivity state;
        QString overlay;
        QString image;
    };
    const Case cases[] = {
        {[](DictationController &c) { c.setupMenuWithRecording(AppActivity::recording); }, AppActivity::recording,
         QStringLiteral("recording"), QStringLiteral("rec_status")},
        {[](DictationController &c) { c.setupMenuWithRecording(AppActivity::continuousSpeechActive); },
         AppActivity::continuousSpeechActive, QStringLiteral("recording"), QStringLiteral("rec_status")},
        {[](DictationController &c) { c.setupMenuWithTranslation(); }, AppActivity::processing,
         QStringLiteral("transcribing"), QStringLiteral("raspozn_status")},
        {[](DictationController &c) { c.setupMenuWithMainMenu(); }, AppActivity::idle, QStringLiteral("button"),
         QStringLiteral("micro_status")},
    };
    // Each case starts from processing, so the recording and idle cases observe a real change of
    // state.
    for (const Case &c : cases) {
        DictationHarness h;
        h.controller().setupMenuWithTranslation();
        c.transition(h.controller());
        DictationHarness::drain();
        EXPECT_EQ(h.status(), c.state);
        EXPECT_EQ(h.overlays.last(), c.overlay);
        EXPECT_EQ(h.statusImage.last(), c.image);
    }
}

TEST(DictationTransitions, IdleWithoutTheFloatingButtonRemovesTheOverlays)
{
    DictationHarness h;
    // With the floating button off, the idle overlay is a removal, which the fake records as
    // "remove(0,0)".
    h.settings.floatingButton = false;
    h.controller().setupMenuWithTranslation();
    h.controller().setupMenuWithMainMenu();
    EXPECT_EQ(h.overlays.last(), QStringLiteral("remove(0,0)"));
}

TEST(DictationTransitions, IdleIsSkippedWhileContinuousSpeechRuns)
{
    DictationHarness h;
    h.controller().setupMenuWithRecording(AppActivity::continuousSpeechActive);
    // While the continuous speech double reports itself active, the request for idle leaves the
    // status at continuousSpeechActive.
    h.continuousSpeech.active = true;
    h.controller().setupMenuWithMainMenu();
    EXPECT_EQ(h.status(), AppActivity::continuousSpeechActive);
}

TEST(DictationTransitions, IdleClearsTheActiveShortcutAndTheTarget)
{
    DictationHarness h;
    // Set before the press so the test can see the cancel clear it along with the active shortcut.
    h.appState.floating = DictationHarness::shortcut(ShortcutAction::recordAndTranscribe);
    h.press(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
    // The press captured a target from the frontmost double, so the later check shows the cancel
    // cleared it.
    ASSERT_TRUE(h.controller().targetPID());
    h.controller().cancelRecordingAndProcessing();
    EXPECT_FALSE(h.appState.active);
    EXPECT_FALSE(h.appState.floating);
    EXPECT_FALSE(h.controller().targetPID());
}

// Someone else's return to idle must not leave a running recording without a stop.
TEST(DictationTransitions, OutsideIdleRequestDuringRecordingIsIgnored)
{
    DictationHarness h;
    const auto s = DictationHarness::shortcut(ShortcutAction::recordAndTranscribe);
    h.press(s);
    h.controller().setupMenuWithMainMenu();
    EXPECT_EQ(h.status(), AppActivity::recording);
    h.clock.advance(std::chrono::seconds(1));
    h.release(s);
    // The release still reaches the running recorder and stops it exactly once.
    EXPECT_EQ(h.recorders.last()->stops, 1);
}

TEST(DictationTransitions, StatusChangesAreSignalled)
{
    DictationHarness h;
    std::vector<AppActivity> seen;
    QObject::connect(&h.controller(), &DictationController::appStatusChanged,
                     [&](AppActivity a) { seen.push_back(a); });
    h.recordAndUpload(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
    h.uploader.replyAndFinish(DictationHarness::transcript(QStringLiteral("x")));
    // One signal per distinct state, in order, with no repeats.
    EXPECT_EQ(seen, (std::vector<AppActivity>{AppActivity::recording, AppActivity::processing, AppActivity::idle}));
}

} // namespace
