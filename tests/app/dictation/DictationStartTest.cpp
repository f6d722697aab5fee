/*
 * Checks what happens when a record-and-transcribe shortcut is pressed, using the DictationHarness
 * doubles for microphone, recorders, alerts, sounds and overlays. A table-driven suite gives each
 * StartCase's arrange step a fresh harness, presses once from idle, and compares the resulting
 * activity, recorder starts, alert and microphone volumes. The other tests cover a press dropped
 * while the overlays are not built, a press refused in a busy state, the start sound, a second
 * press before recording begins, and recorders that fail. Each test builds its own harness, so no
 * state carries between cases.
 */
#include "DictationHarness.h"

#include <gtest/gtest.h>

namespace {

// One row of the start table: arrange changes the harness before the press, and every other field
// is an expected result after it.
struct StartCase {
    const char *name;
    std::function<void(DictationHarness &)> arrange;
    AppActivity statusAfter;
    int recordersStarted;
    // nullopt means the press must raise no alert; otherwise exactly one alert with this error's
    // description is expected.
    std::optional<ODLLocalizedError> alert;
    bool neverShowAgain;
    // The exact sequence of volumes written to the microphone; both muted cases expect 0.66 to be
    // written once, whether or not unmuting then works.
    std::vector<float> volumesSet;
};

class DictationStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(DictationStartTest, PressOfAHoldShortcutWhileIdle)
{
    const StartCase &c = GetParam();
    DictationHarness h;
    c.arrange(h);
    h.press(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));

    EXPECT_EQ(h.status(), c.statusAfter);
    // Starts are summed over every recorder made, so a second recorder that also started would
    // push the total past the expected 1.
    int started = 0;
    for (FakeRecorder *r : h.recorders.made)
        started += r->records;
    EXPECT_EQ(started, c.recordersStarted);
    if (c.alert) {
        ASSERT_EQ(h.alerts.alerts.size(), 1u);
        EXPECT_EQ(h.alerts.lastText(), errorDescription(*c.alert));
        // Every start alert must bypass repeat suppression, and in the table only the failed
        // low-volume raise offers never-show-again.
        EXPECT_TRUE(h.alerts.alerts.back().showEvenIfRepeated);
        EXPECT_EQ(h.alerts.alerts.back().showNeverShowAgain, c.neverShowAgain);
    } else {
        EXPECT_TRUE(h.alerts.alerts.empty()) << h.alerts.lastText().toStdString();
    }
    EXPECT_EQ(h.microphone.volumesSet, c.volumesSet);
    // An accepted start must also switch the overlay and status image, capture 4242 as the target
    // process, and tag the recorder with the request id kept in appState.initiated; a refused
    // start must leave no request and no target.
    if (c.statusAfter == AppActivity::recording) {
        EXPECT_EQ(h.overlays.last(), QStringLiteral("recording"));
        EXPECT_EQ(h.statusImage.last(), QStringLiteral("rec_status"));
        EXPECT_EQ(h.controller().targetPID(), std::optional<qint64>(4242));
        EXPECT_EQ(h.recorders.last()->requestId, h.appState.initiated);
    } else {
        EXPECT_FALSE(h.controller().hasDictationRequest());
        EXPECT_FALSE(h.controller().targetPID());
    }
}

// Each test is named after its case's name field. The volume cases bracket the threshold: 0.2 is
// raised to 0.66, 0.33 is left untouched, and an unreadable volume or a failed mute query still
// lets recording start with nothing written.
INSTANTIATE_TEST_SUITE_P(
    Cases, DictationStartTest,
    ::testing::Values(
        StartCase{"accepted", [](DictationHarness &) {}, AppActivity::recording, 1, std::nullopt, false, {}},
        StartCase{"offline",
                  [](DictationHarness &h) { h.appState.internet = false; },
                  AppActivity::idle,
                  0,
                  ODLLocalizedError::networkError,
                  false,
                  {}},
        StartCase{"noMicrophone",
                  [](DictationHarness &h) { h.microphone.device.reset(); },
                  AppActivity::idle,
                  0,
                  ODLLocalizedError::noMicrophonesFoundError,
                  false,
                  {}},
        StartCase{"mutedUnmuted",
                  [](DictationHarness &h) { h.microphone.mute = MicrophoneMuteState::muted; },
                  AppActivity::recording,
                  1,
                  std::nullopt,
                  false,
                  {0.66f}},
        StartCase{"mutedUnmuteFails",
                  [](DictationHarness &h) {
                      h.microphone.mute = MicrophoneMuteState::muted;
                      h.microphone.unmuteWorks = false;
                  },
                  AppActivity::idle,
                  0,
                  ODLLocalizedError::microphoneMutedError,
                  false,
                  {0.66f}},
        StartCase{"muteQueryFailed",
                  [](DictationHarness &h) { h.microphone.mute = MicrophoneMuteState::queryFailed; },
                  AppActivity::recording,
                  1,
                  std::nullopt,
                  false,
                  {}},
        StartCase{"lowVolumeRaised",
                  [](DictationHarness &h) { h.microphone.volume = 0.2f; },
                  AppActivity::recording,
                  1,
                  std::nullopt,
                  false,
                  {0.66f}},
        StartCase{"lowVolumeRaiseFails",
                  [](DictationHarness &h) {
                      h.microphone.volume = 0.2f;
                      h.microphone.volumeWorks = false;
                  },
                  AppActivity::idle,
                  0,
                  ODLLocalizedError::microphoneLowVolumeError,
                  true,
                  {0.66f}},
        StartCase{"volumeAtThreshold",
                  [](DictationHarness &h) { h.microphone.volume = 0.33f; },
                  AppActivity::recording,
                  1,
                  std::nullopt,
                  false,
                  {}},
        StartCase{"volumeUnreadable",
                  [](DictationHarness &h) { h.microphone.volume.reset(); },
                  AppActivity::recording,
                  1,
                  std::nullopt,
                  false,
                  {}}),
    [](const ::testing::TestParamInfo<StartCase> &info) { return std::string(info.param.name); });

// With the overlay panels not built, the press is dropped before anything else happens: no request
// id, no recorder, and no refusal sound even though sounds are on.
TEST(DictationStart, IgnoredWhileTheOverlayPanelsAreNotBuilt)
{
    DictationHarness h;
    h.overlays.ready = false;
    h.settings.sound = true;
    h.press(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
    EXPECT_EQ(h.status(), AppActivity::idle);
    EXPECT_TRUE(h.recorders.made.empty());
    EXPECT_FALSE(h.appState.initiated);
    EXPECT_TRUE(h.sounds.played.isEmpty());
}

// Even though the start is refused for being offline, the request id is already recorded and the
// status image is "micro_status", so acceptance runs before the connectivity check.
TEST(DictationStart, OfflineStartStillRecordsTheRequestId)
{
    DictationHarness h;
    h.appState.internet = false;
    h.press(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
    EXPECT_TRUE(h.appState.initiated);
    EXPECT_EQ(h.statusImage.last(), QStringLiteral("micro_status"));
}

// Each of the four combinations uses a fresh harness; drain lets the queued menu setup run before
// the press, and the busy state must survive it, with "Basso" played only when sounds are on.
TEST(DictationStart, RefusedWhenNotIdleWithBassoOnlyWhenSoundsAreOn)
{
    for (const bool sound : {false, true}) {
        for (const AppActivity state : {AppActivity::processing, AppActivity::continuousSpeechActive}) {
            DictationHarness h;
            h.settings.sound = sound;
            h.controller().setupMenuWithRecording(state);
            h.drain();
            h.press(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
            EXPECT_EQ(h.status(), state);
            EXPECT_TRUE(h.recorders.made.empty());
            EXPECT_EQ(h.sounds.played, sound ? QStringList{QStringLiteral("Basso")} : QStringList{});
        }
    }
}

// The general sound setting is off, yet "Pop" still plays because the start sound has its own
// switch.
TEST(DictationStart, StartSoundFollowsItsOwnSettingOnly)
{
    DictationHarness h;
    h.settings.sound = false;
    h.settings.startSound = true;
    h.press(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
    EXPECT_EQ(h.sounds.played, QStringList{QStringLiteral("Pop")});
}

// A second press while the first is still being accepted (before the recording state) must not
// make a second recorder.
TEST(DictationStart, SecondStartWhileAcceptingIsRefused)
{
    DictationHarness h;
    h.settings.sound = true;
    const DictationShortcut s = DictationHarness::shortcut(ShortcutAction::recordAndTranscribe);
    // keyDown without a drain leaves the queued recorder start pending, so the activity is still
    // idle when the second keyDown arrives; that press must be refused with "Basso" and keep the
    // first request id, and after the drain one recorder exists and recording proceeds.
    h.handlers().keyDown(s);
    ASSERT_EQ(h.status(), AppActivity::idle); // still between acceptance and the recorder
    const auto firstId = h.appState.initiated;
    h.handlers().keyDown(s);
    h.drain();
    EXPECT_EQ(h.recorders.made.size(), 1u);
    EXPECT_EQ(h.appState.initiated, firstId);
    EXPECT_EQ(h.sounds.played, QStringList{QStringLiteral("Basso")});
    EXPECT_EQ(h.status(), AppActivity::recording);
}

// A recorder that cannot start reports no file: the request must still end.
TEST(DictationStart, FailedRecorderStartEndsTheRequest)
{
    DictationHarness h;
    // With failOnRecord the recorder's start fails; the request must be cleared with one alert,
    // and clearing it is what lets the next press record again.
    h.recorders.failOnRecord = true;
    h.press(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
    EXPECT_EQ(h.status(), AppActivity::idle);
    EXPECT_FALSE(h.controller().hasDictationRequest());
    ASSERT_EQ(h.alerts.alerts.size(), 1u);
    // The next press starts a new recording.
    h.recorders.failOnRecord = false;
    h.press(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
    EXPECT_EQ(h.status(), AppActivity::recording);
}

TEST(DictationStart, RecorderFailingWhileRecordingEndsTheRequest)
{
    DictationHarness h;
    h.press(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
    ASSERT_EQ(h.status(), AppActivity::recording);
    // fail() makes the running recorder report a failure mid-recording; the controller must drop
    // back to idle with exactly one alert.
    h.recorders.last()->fail();
    EXPECT_EQ(h.status(), AppActivity::idle);
    EXPECT_EQ(h.alerts.alerts.size(), 1u);
}

} // namespace
