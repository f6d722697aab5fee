#include "DictationHarness.h"
#include "RealAIHarness.h"

#include <gtest/gtest.h>

namespace {

const QString kPreset = QStringLiteral("preset-uuid");

// Cancel at each stage of one request: back to idle, nothing inserted, whatever arrives later.
struct CancelCase {
    const char *name;
    ShortcutAction action;
    // Brings the request to the stage where cancel happens.
    std::function<void(DictationHarness &)> toStage;
    // What the outside world still delivers after the cancel.
    std::function<void(DictationHarness &)> lateEvents;
    bool cancelledRow;
    int uploadCancels;
};

class DictationCancelTest : public ::testing::TestWithParam<CancelCase> {};

TEST_P(DictationCancelTest, NothingIsInsertedAfterACancel)
{
    const CancelCase &c = GetParam();
    DictationHarness h;
    c.toStage(h);
    h.controller().cancelRecordingAndProcessing();
    EXPECT_EQ(h.status(), AppActivity::idle);
    EXPECT_EQ(h.appState.cancelled, h.appState.initiated);
    c.lateEvents(h);
    DictationHarness::drain();

    EXPECT_TRUE(h.inserter.injected.isEmpty());
    EXPECT_TRUE(h.ai.runs.empty());
    EXPECT_TRUE(h.alerts.alerts.empty()) << h.alerts.lastText().toStdString();
    EXPECT_EQ(h.status(), AppActivity::idle);
    EXPECT_EQ(h.uploader.cancels, c.uploadCancels);
    const bool hasCancelledRow =
        !h.history.rows.empty() &&
        h.history.rows.back().message == errorDescription(ODLLocalizedError::userCancelledRecordingError);
    EXPECT_EQ(hasCancelledRow, c.cancelledRow);
    if (c.cancelledRow) {
        EXPECT_EQ(h.history.rows.back().filePath, std::optional<QString>(h.recorders.last()->filePath));
    }
}

const auto kHold = [](ShortcutAction a) { return DictationHarness::shortcut(a, true, kPreset); };

INSTANTIATE_TEST_SUITE_P(
    Stages, DictationCancelTest,
    ::testing::Values(
        CancelCase{"whileAccepting", ShortcutAction::recordAndTranscribe,
                   [](DictationHarness &h) { h.handlers().keyDown(kHold(ShortcutAction::recordAndTranscribe)); },
                   [](DictationHarness &h) {
                       DictationHarness::drain();
                       EXPECT_TRUE(h.recorders.made.empty());
                   },
                   false, 1},
        CancelCase{"whileRecording", ShortcutAction::recordAndTranscribe,
                   [](DictationHarness &h) {
                       h.press(kHold(ShortcutAction::recordAndTranscribe));
                       h.clock.advance(std::chrono::seconds(3));
                   },
                   [](DictationHarness &h) {
                       EXPECT_EQ(h.recorders.last()->stops, 1);
                       h.recorders.last()->finish();
                       EXPECT_TRUE(h.uploader.requests.empty());
                   },
                   true, 1},
        CancelCase{"whileWaitingForTheFile", ShortcutAction::recordAndTranscribe,
                   [](DictationHarness &h) { h.record(kHold(ShortcutAction::recordAndTranscribe)); },
                   [](DictationHarness &h) {
                       h.recorders.last()->finish();
                       EXPECT_TRUE(h.uploader.requests.empty());
                   },
                   true, 1},
        CancelCase{"whileUploading", ShortcutAction::recordAndTranscribe,
                   [](DictationHarness &h) { h.recordAndUpload(kHold(ShortcutAction::recordAndTranscribe)); },
                   [](DictationHarness &h) {
                       // An upload that ignores its cancel still gets nowhere.
                       h.uploader.lastCallbacks.result(DictationHarness::transcript(QStringLiteral("late")),
                                                       std::nullopt, std::nullopt);
                   },
                   false, 1},
        CancelCase{"whileTheAIRuns", ShortcutAction::recordAndProcessWithAI,
                   [](DictationHarness &h) {
                       h.recordAndUpload(kHold(ShortcutAction::recordAndProcessWithAI));
                       h.uploader.reply(DictationHarness::transcript(QStringLiteral("words")));
                       h.ai.runs.clear();
                   },
                   [](DictationHarness &h) {
                       EXPECT_EQ(h.ai.cancels, 1);
                       h.controller().performPastingOnMainThread(QStringLiteral("late AI result"), {}, h.ai.lastRunId);
                   },
                   false, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// The same stage with the real executor: the request to the AI server is abandoned and its answer
// never lands, while the results window's own run goes on.
class DictationCancelWithTheRealExecutor : public RealAITest {};

TEST_F(DictationCancelWithTheRealExecutor, whileTheAIRuns)
{
    slowServers();
    h->recordAndUpload(DictationHarness::shortcut(ShortcutAction::recordAndProcessWithAI, true, addPreset()));
    h->uploader.reply(DictationHarness::transcript(QStringLiteral("words")));
    results->openIntelligenceResultsWindow(QStringLiteral("Window Text"));
    view()->runItemAndClose(itemId(PostProcess::lowercaseAll), itemId(PostProcess::lowercaseAll));
    untilRequestsLeave();
    h->controller().cancelRecordingAndProcessing();
    EXPECT_EQ(h->status(), AppActivity::idle);
    settle(1);
    EXPECT_EQ(h->inserter.injected, QStringList{QStringLiteral("window text")});
    EXPECT_EQ(completionVerdicts(), QStringList{QStringLiteral("client_gone")});
    EXPECT_EQ(h->status(), AppActivity::idle);
}

TEST(DictationCancel, TwoCancelsInARowLeaveTheApplicationIdle)
{
    DictationHarness h;
    h.press(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
    h.controller().cancelRecordingAndProcessing();
    h.controller().cancelRecordingAndProcessing();
    EXPECT_EQ(h.status(), AppActivity::idle);
}

TEST(DictationCancel, StopsContinuousVoiceToText)
{
    DictationHarness h;
    h.press(DictationHarness::shortcut(ShortcutAction::continuousVoiceToText));
    ASSERT_EQ(h.status(), AppActivity::continuousSpeechActive);
    h.controller().cancelRecordingAndProcessing();
    EXPECT_FALSE(h.continuousSpeech.active);
    EXPECT_EQ(h.status(), AppActivity::idle);
}

TEST(DictationCancel, NewDictationAfterACancelWorks)
{
    DictationHarness h;
    const auto s = DictationHarness::shortcut(ShortcutAction::recordAndTranscribe);
    FakeRecorder *first = h.record(s);
    h.controller().cancelRecordingAndProcessing();
    h.recordAndUpload(s);
    // The cancelled recording reports late, while the second request is processing.
    first->finish();
    EXPECT_EQ(h.status(), AppActivity::processing);
    h.uploader.replyAndFinish(DictationHarness::transcript(QStringLiteral("second")));
    EXPECT_EQ(h.inserter.injected, QStringList{QStringLiteral("second")});
}

// A cancel taken in the status menu's order (taken, then the return to idle, then run a turn later)
// ends the dictation it was taken for and nothing of one begun in between.
TEST(DictationCancel, ACancelRunLateLeavesADictationBegunSinceAlone)
{
    DictationHarness h;
    const auto s = DictationHarness::shortcut(ShortcutAction::recordAndTranscribe);
    h.recordAndUpload(s);
    const std::function<void()> cancel = h.controller().takeCancel();
    h.controller().setupMenuWithMainMenu();
    // The first answer was already on its way; the user starts again at once.
    h.uploader.lastCallbacks.result(DictationHarness::transcript(QStringLiteral("first")), std::nullopt, std::nullopt);
    h.press(s);
    ASSERT_EQ(h.status(), AppActivity::recording);
    FakeRecorder *second = h.recorders.last();

    cancel();
    EXPECT_EQ(h.status(), AppActivity::recording);
    EXPECT_EQ(second->stops, 0);
    EXPECT_EQ(h.uploader.cancels, 0);
    // The first dictation is the one marked cancelled, not the second.
    EXPECT_NE(h.appState.cancelled, h.appState.initiated);

    h.clock.advance(std::chrono::seconds(2));
    h.release(s);
    second->finish();
    DictationHarness::drain();
    h.uploader.replyAndFinish(DictationHarness::transcript(QStringLiteral("second")));
    EXPECT_EQ(h.inserter.injected, QStringList{QStringLiteral("second")});
    EXPECT_EQ(h.status(), AppActivity::idle);
}

// A re-transcription stands for no dictation: cancelling the dictation in flight leaves it running,
// and its text is inserted while the dictation's is not.
TEST(DictationCancel, LeavesARunningReTranscriptionAlone)
{
    DictationHarness h;
    h.history.newest = std::optional<HistoryWriter::Entry>(
        HistoryWriter::Entry{QStringLiteral("/tmp/recordings/old.caf"), QUuid::createUuid()});
    h.press(DictationHarness::shortcut(ShortcutAction::transcribeLast));
    ASSERT_EQ(h.uploaders.made.size(), 1u);
    FakeUploader *reupload = h.uploaders.made[0];
    h.recordAndUpload(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
    ASSERT_EQ(h.status(), AppActivity::processing);

    h.controller().cancelRecordingAndProcessing();
    EXPECT_EQ(h.status(), AppActivity::idle);
    EXPECT_EQ(h.uploader.cancels, 1);
    EXPECT_EQ(reupload->cancels, 0);
    // Both servers answer late.
    h.uploader.lastCallbacks.result(DictationHarness::transcript(QStringLiteral("dictated")), std::nullopt,
                                    std::nullopt);
    reupload->reply(DictationHarness::transcript(QStringLiteral("again")));
    reupload->finish();
    DictationHarness::drain();
    EXPECT_EQ(h.inserter.injected, QStringList{QStringLiteral("again")});
    EXPECT_EQ(h.status(), AppActivity::idle);
}

} // namespace
