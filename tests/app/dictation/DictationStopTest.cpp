/*
 * Checks how a record-and-transcribe recording ends: key release, the recorder reporting its file,
 * the minimum length, cancellation, a recorder that never reports, and which shortcut decides the
 * upload. Right after h.record the recorder has been stopped once and the activity is processing.
 * The recorder's finish() stands for the file being reported, and that is where the upload, the
 * deletion or a history row is decided. QTest::qWaitFor is used where a real timer must expire.
 */
#include "DictationHarness.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

TEST(DictationStop, ReleaseStopsTheRecorderAndShowsProcessing)
{
    DictationHarness h;
    const auto s = DictationHarness::shortcut(ShortcutAction::recordAndTranscribe);
    FakeRecorder *recorder = h.record(s);
    // The recorder is stopped exactly once and the UI shows processing, but no upload may start
    // until finish() reports the file.
    EXPECT_EQ(recorder->stops, 1);
    EXPECT_EQ(h.status(), AppActivity::processing);
    EXPECT_EQ(h.overlays.last(), QStringLiteral("transcribing"));
    EXPECT_EQ(h.statusImage.last(), QStringLiteral("raspozn_status"));
    EXPECT_TRUE(h.uploader.requests.empty()); // not before the file is reported
}

// Going offline between press and release keeps the state at recording after the release; the
// upload is still sent once the file arrives, and an empty reply ends at idle with the network
// error as both the single history row and the alert.
TEST(DictationStop, OfflineStopKeepsTheRecordingStateUntilTheUploadEnds)
{
    DictationHarness h;
    const auto s = DictationHarness::shortcut(ShortcutAction::recordAndTranscribe);
    h.press(s);
    h.appState.internet = false;
    // Holding for 2 s makes the recording long enough to be handed to the uploader.
    h.clock.advance(2s);
    h.release(s);
    EXPECT_EQ(h.status(), AppActivity::recording);
    h.recorders.last()->finish();
    ASSERT_EQ(h.uploader.requests.size(), 1u);
    // The upload finds no network and answers with nothing at all.
    h.uploader.replyAndFinish(std::nullopt);
    EXPECT_EQ(h.status(), AppActivity::idle);
    ASSERT_EQ(h.history.rows.size(), 1u);
    EXPECT_EQ(h.history.rows[0].message, errorDescription(ODLLocalizedError::networkError));
    EXPECT_EQ(h.alerts.lastText(), errorDescription(ODLLocalizedError::networkError));
}

// A release with nothing recording is refused from idle, with "Basso" only when sounds are on;
// each sound setting gets a fresh harness.
TEST(DictationStop, ReleaseWhileNotRecordingIsRefused)
{
    for (const bool sound : {false, true}) {
        DictationHarness h;
        h.settings.sound = sound;
        h.release(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
        EXPECT_EQ(h.status(), AppActivity::idle);
        EXPECT_EQ(h.sounds.played, sound ? QStringList{QStringLiteral("Basso")} : QStringList{});
    }
}

// The key went up before the recording state was entered: that recording must still stop.
TEST(DictationStop, ReleaseBeforeTheRecordingBeganStillStopsIt)
{
    DictationHarness h;
    h.settings.sound = true;
    const auto s = DictationHarness::shortcut(ShortcutAction::recordAndTranscribe);
    h.handlers().keyDown(s);
    // Until the drain, neither press nor release has had any audible effect; after it, exactly one
    // recorder exists and has been stopped once, so an early release is remembered and applied
    // once the recording starts.
    h.handlers().keyUp(s); // before the queued microphone preparation ran
    EXPECT_TRUE(h.sounds.played.isEmpty());
    h.drain();
    ASSERT_EQ(h.recorders.made.size(), 1u);
    EXPECT_EQ(h.recorders.last()->stops, 1);
    EXPECT_EQ(h.status(), AppActivity::processing);
}

// minimumMs is the stored minimum, length is how long the key is held, and handedOff says whether
// the file must reach the uploader.
struct DurationCase {
    const char *name;
    int minimumMs;
    std::chrono::milliseconds length;
    bool handedOff;
};

class DictationDurationTest : public ::testing::TestWithParam<DurationCase> {};

TEST_P(DictationDurationTest, RecordingShorterThanTheMinimumIsDiscardedAndDeleted)
{
    const DurationCase &c = GetParam();
    DictationHarness h;
    h.settings.minimumMs = c.minimumMs;
    FakeRecorder *recorder = h.record(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe), c.length);
    recorder->finish();
    EXPECT_EQ(h.uploader.requests.size(), c.handedOff ? 1u : 0u);
    // A handed-off file stays on disk while the state waits in processing; a discarded one is
    // deleted, writes no history row and returns to idle.
    if (c.handedOff) {
        EXPECT_TRUE(h.recorders.removed.isEmpty());
        EXPECT_EQ(h.status(), AppActivity::processing);
    } else {
        EXPECT_EQ(h.recorders.removed, QStringList{recorder->filePath});
        EXPECT_TRUE(h.history.rows.empty());
        EXPECT_EQ(h.status(), AppActivity::idle);
    }
}

// The bound is inclusive: under a 400 ms minimum, 399 ms is discarded and exactly 400 ms is
// uploaded, and with a minimum of 0 even a 0 ms recording is uploaded.
INSTANTIATE_TEST_SUITE_P(Cases, DictationDurationTest,
                         ::testing::Values(DurationCase{"justBelow", 400, 399ms, false},
                                           DurationCase{"exactlyTheMinimum", 400, 400ms, true},
                                           DurationCase{"long", 400, 5s, true},
                                           DurationCase{"zeroLength", 400, 0ms, false},
                                           DurationCase{"minimumZero", 0, 0ms, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// A slow machine may take long to finish the file; the recording is as long as the key was held.
TEST(DictationStop, TheTimeTheFileTakesToFinishIsNotPartOfTheRecording)
{
    // The 2 s between release and finish must not count: the 100 ms recording stays too short and
    // is deleted without a history row, with or without a cancel.
    for (const bool cancelled : {false, true}) {
        DictationHarness h;
        FakeRecorder *recorder = h.record(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe), 100ms);
        if (cancelled)
            h.controller().cancelRecordingAndProcessing();
        h.clock.advance(2s);
        recorder->finish();
        EXPECT_TRUE(h.uploader.requests.empty()) << "cancelled: " << cancelled;
        EXPECT_TRUE(h.history.rows.empty()) << "cancelled: " << cancelled;
        EXPECT_EQ(h.recorders.removed, QStringList{recorder->filePath}) << "cancelled: " << cancelled;
    }
}

TEST(DictationStop, TooShortTestComesBeforeTheCancelTest)
{
    DictationHarness h;
    // A too-short recording that was also cancelled is still just deleted with no history row, so
    // the length check decides before the cancel does.
    FakeRecorder *recorder = h.record(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe), 100ms);
    h.controller().cancelRecordingAndProcessing();
    recorder->finish();
    EXPECT_TRUE(h.history.rows.empty());
    EXPECT_EQ(h.recorders.removed.size(), 1);
}

TEST(DictationStop, SuccessFalseIsHandledLikeSuccess)
{
    DictationHarness h;
    FakeRecorder *recorder = h.record(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
    // finish(false) must still lead to an upload.
    recorder->finish(false);
    EXPECT_EQ(h.uploader.requests.size(), 1u);
}

// A recorder that was stopped but never reports its file must not leave the application processing.
TEST(DictationStop, RecorderThatNeverReportsEndsTheRequest)
{
    DictationHarness h;
    // Shortening the wait for the file to 20 ms lets the real timer fire well within qWaitFor's 5
    // s; on expiry the request ends at idle with one alert, and a file arriving later goes into
    // history with its path instead of being uploaded.
    h.controller().setRecorderFinishTimeout(20ms);
    FakeRecorder *recorder = h.record(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
    ASSERT_EQ(h.status(), AppActivity::processing);
    EXPECT_TRUE(QTest::qWaitFor([&] { return h.status() == AppActivity::idle; }, 5000));
    EXPECT_EQ(h.status(), AppActivity::idle);
    EXPECT_EQ(h.alerts.alerts.size(), 1u);
    // A file that still arrives goes to the history, not to an upload.
    recorder->finish();
    EXPECT_TRUE(h.uploader.requests.empty());
    EXPECT_EQ(h.history.rows.back().filePath, std::optional<QString>(recorder->filePath));
}

TEST(DictationStop, ActiveShortcutGoneUsesTheRequestsOwnShortcut)
{
    DictationHarness h;
    FakeRecorder *recorder = h.record(DictationHarness::shortcut(ShortcutAction::voiceToDialog));
    // The request keeps the shortcut it started with: after active is cleared, the voice-to-dialog
    // request still uploads with diarization on.
    h.appState.active.reset(); // e.g. the status menu cleared it
    recorder->finish();
    ASSERT_EQ(h.uploader.requests.size(), 1u);
    EXPECT_TRUE(h.uploader.requests[0].diarization);
}

TEST(DictationStop, UnknownActionEndsWithAnErrorRow)
{
    DictationHarness h;
    DictationShortcut s = DictationHarness::shortcut(ShortcutAction::recordAndTranscribe);
    FakeRecorder *recorder = h.record(s);
    // Changing the active shortcut's stored action after the release makes the finished file end
    // with no upload, at idle, with one error-level history row, so the active shortcut's action
    // is read when the file arrives.
    h.appState.active->shortcutActionRawValue = QStringLiteral("noSuchAction");
    recorder->finish();
    EXPECT_TRUE(h.uploader.requests.empty());
    EXPECT_EQ(h.status(), AppActivity::idle);
    ASSERT_EQ(h.history.rows.size(), 1u);
    EXPECT_EQ(h.history.rows[0].level, HistoryManagerLogLevel::error);
}

} // namespace
