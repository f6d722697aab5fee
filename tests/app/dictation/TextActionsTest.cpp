/*
 * Tests the copy-text-and-ask-AI shortcut and the transcribe-last shortcut, mostly against the
 * fakes held by DictationHarness, with two cases run through the real AI executor via RealAITest.
 * Each test builds a fresh harness and preloads it: the fake clipboard's contents, selection and
 * copy result, the newest history entry, or the AI's answer. It then presses a shortcut built by
 * DictationHarness::shortcut and checks what the fakes recorded: AI runs, copy keystrokes,
 * restored clipboard contents, uploads, inserted text, history rows, alerts and the app status.
 * Looped cases make a new harness per iteration so nothing recorded carries over between them.
 */
#include "DictationHarness.h"
#include "RealAIHarness.h"

#include <gtest/gtest.h>

namespace {

// AI item id handed to every copy-text shortcut; the fake AI reports it back in runs[].itemId.
const QString kItem = QStringLiteral("fix-grammar-id");

// Clipboard contents holding two formats, text and raw bytes under image/png, so the restore
// checks can tell a full restore from a text-only one.
std::shared_ptr<QMimeData> clipboardWith(const QString &text)
{
    auto data = std::make_shared<QMimeData>();
    data->setText(text);
    // Given an explicit length of 4; the same array is compared byte for byte after the restore.
    data->setData(QStringLiteral("image/png"), QByteArray("\x89PNG", 4));
    return data;
}

// Copy-text: which text reaches the AI item.
struct CopyCase {
    // Used as the gtest parameter name by the instantiation's lambda, so it must be a valid test
    // name.
    const char *name;
    // What the fake reports as selected; nullopt and an empty QString are separate cases with
    // different outcomes.
    std::optional<QString> selection;
    // Result of the simulated copy keystroke, filled as a flag plus optional copied text.
    SelectionClipboard::CopyResult copy;
    // nullopt builds a shortcut with no AI item, which must produce no run.
    std::optional<QString> itemId;
    std::optional<QString> textSent; // none: nothing sent
    // Expected count of copy keystrokes the harness records.
    int copyKeystrokes;
};

class CopyTextTest : public ::testing::TestWithParam<CopyCase> {};

// Whatever the case, the user's clipboard is restored exactly once, even when nothing is sent to
// the AI.
TEST_P(CopyTextTest, SelectionReachesTheAIItemAndTheClipboardIsRestored)
{
    const CopyCase &c = GetParam();
    DictationHarness h;
    h.clipboard.contents = clipboardWith(QStringLiteral("the user's own clipboard"));
    h.clipboard.selection = c.selection;
    h.clipboard.copyResult = c.copy;
    // The fourth argument "dialog" is what makes the run carry
    // IntelligenceActionCompletionType::dialog.
    h.press(DictationHarness::shortcut(ShortcutAction::copyTextAndAskAI, true, c.itemId, QStringLiteral("dialog")));

    EXPECT_EQ(h.clipboard.copies, c.copyKeystrokes);
    if (c.textSent) {
        ASSERT_EQ(h.ai.runs.size(), 1u);
        EXPECT_EQ(h.ai.runs[0].text, *c.textSent);
        EXPECT_FALSE(h.ai.runs[0].expectingCompletion);
        EXPECT_EQ(h.ai.runs[0].completionType, std::optional(IntelligenceActionCompletionType::dialog));
    } else {
        EXPECT_TRUE(h.ai.runs.empty());
    }
    // Every format the clipboard held comes back.
    ASSERT_EQ(h.clipboard.restored.size(), 1u);
    const auto &restored = h.clipboard.restored[0];
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->text(), QStringLiteral("the user's own clipboard"));
    EXPECT_EQ(restored->data(QStringLiteral("image/png")), QByteArray("\x89PNG", 4));
    EXPECT_EQ(h.status(), AppActivity::idle);
}

// Traced outcomes: a selection is sent as is with no copy keystroke; with no selection one
// keystroke is made and its text is sent. An empty QString selection is handled like no selection:
// one keystroke, and the unchanged clipboard text is sent. With no item nothing runs and no
// keystroke is made, yet the clipboard is still restored once.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyTextTest,
    ::testing::Values(
        CopyCase{"selection",
                 QStringLiteral("selected words"),
                 {false, std::nullopt},
                 kItem,
                 QStringLiteral("selected words"),
                 0},
        CopyCase{"copiedByKeystroke",
                 std::nullopt,
                 {true, QStringLiteral("copied words")},
                 kItem,
                 QStringLiteral("copied words"),
                 1},
        // Nothing selected: the clipboard did not change and holds the text the user copied last.
        CopyCase{"nothingSelected",
                 std::nullopt,
                 {false, QStringLiteral("the user's own clipboard")},
                 kItem,
                 QStringLiteral("the user's own clipboard"),
                 1},
        CopyCase{
            "emptySelection", QString(), {false, std::nullopt}, kItem, QStringLiteral("the user's own clipboard"), 1},
        CopyCase{"noItem", QStringLiteral("selected words"), {false, std::nullopt}, std::nullopt, std::nullopt, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// No contents were set, so the single restore holds a null value: an empty clipboard is put back
// empty rather than left holding the copied selection.
TEST(CopyText, EmptyClipboardStaysEmpty)
{
    DictationHarness h;
    h.clipboard.selection = QStringLiteral("words");
    h.press(DictationHarness::shortcut(ShortcutAction::copyTextAndAskAI, true, kItem));
    ASSERT_EQ(h.clipboard.restored.size(), 1u);
    EXPECT_FALSE(h.clipboard.restored[0]);
}

// Even with nothing to send, the item still runs, on an empty string. The sound setting is on, yet
// no sound may play.
TEST(CopyText, NothingSelectedAndNoClipboardTextRunsTheItemOnTheEmptyText)
{
    DictationHarness h;
    h.settings.sound = true;
    h.press(DictationHarness::shortcut(ShortcutAction::copyTextAndAskAI, true, kItem, QStringLiteral("dialog")));
    EXPECT_EQ(h.clipboard.copies, 1);
    ASSERT_EQ(h.ai.runs.size(), 1u);
    EXPECT_EQ(h.ai.runs[0].itemId, kItem);
    EXPECT_EQ(h.ai.runs[0].text, QString());
    EXPECT_EQ(h.ai.runs[0].completionType, std::optional(IntelligenceActionCompletionType::dialog));
    EXPECT_TRUE(h.sounds.played.isEmpty());
    ASSERT_EQ(h.clipboard.restored.size(), 1u);
    EXPECT_FALSE(h.clipboard.restored[0]);
}

// The same through the real executor: a shortcut set to "Show actions dialog" opens the results window.
class CopyTextWithTheRealExecutor : public RealAITest {};

// The real executor opens its window asynchronously, so the test waits up to 5 s for the view
// before checking it.
TEST_F(CopyTextWithTheRealExecutor, NothingSelectedAndAnEmptyClipboardStillOpenTheActionsDialog)
{
    h->press(
        DictationHarness::shortcut(ShortcutAction::copyTextAndAskAI, true, itemId(HardCodedItem::showActionsDialog)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view() != nullptr; }, 5000));
    EXPECT_TRUE(results->controller().window()->isVisible());
    EXPECT_EQ(editorText(), QString());
    EXPECT_EQ(h->status(), AppActivity::idle);
}

// A dictation whose item is "Show actions dialog" (the floating button's speech bubble) ends with its
// transcript in the open window and the application idle again.
TEST_F(CopyTextWithTheRealExecutor, ADictationShowingTheActionsDialogReturnsToIdle)
{
    // The transcript goes into the dialog's editor instead of being typed into the focused app, so
    // the inserter stays empty.
    h->recordAndUpload(DictationHarness::shortcut(ShortcutAction::recordAndProcessWithAI, true,
                                                  itemId(HardCodedItem::showActionsDialog)));
    h->uploader.replyAndFinish(DictationHarness::transcript(QStringLiteral("dictated words")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editorText() == QStringLiteral("dictated words"); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return h->status() == AppActivity::idle; }, 5000));
    EXPECT_TRUE(h->inserter.injected.isEmpty());
}

// The paste carries the run id of the started run; once that run is cancelled, its late result
// must not be typed.
TEST(CopyText, ResultPastedAfterACancelIsDropped)
{
    DictationHarness h;
    h.clipboard.selection = QStringLiteral("words");
    h.press(DictationHarness::shortcut(ShortcutAction::copyTextAndAskAI, true, kItem, QStringLiteral("paste")));
    ASSERT_EQ(h.ai.runs.size(), 1u);
    h.controller().cancelRecordingAndProcessing();
    EXPECT_EQ(h.ai.cancels, 1);
    h.controller().performPastingOnMainThread(QStringLiteral("AI answer"), {}, h.ai.lastRunId);
    EXPECT_TRUE(h.inserter.injected.isEmpty());
}

// Same id without a cancel is pasted, which shows the drop in the test above comes from the cancel
// alone.
TEST(CopyText, ResultIsPastedWithoutACancel)
{
    DictationHarness h;
    h.clipboard.selection = QStringLiteral("words");
    h.press(DictationHarness::shortcut(ShortcutAction::copyTextAndAskAI, true, kItem, QStringLiteral("paste")));
    h.controller().performPastingOnMainThread(QStringLiteral("AI answer"), {}, h.ai.lastRunId);
    EXPECT_EQ(h.inserter.injected, QStringList{QStringLiteral("AI answer")});
}

// The fake AI answers noItem; the user sees exactly one alert.
TEST(CopyText, MissingAIItemTellsTheUser)
{
    DictationHarness h;
    h.ai.answer = AIRunStart::noItem;
    h.clipboard.selection = QStringLiteral("words");
    h.press(DictationHarness::shortcut(ShortcutAction::copyTextAndAskAI, true, kItem));
    EXPECT_EQ(h.alerts.alerts.size(), 1u);
}

// Transcribe-last.
HistoryWriter::Entry entry()
{
    // Each call gets a new request id. The path lies under /tmp/recordings, which the harness
    // treats as a recordings folder, and it is not in the missing list.
    return HistoryWriter::Entry{QStringLiteral("/tmp/recordings/old.caf"), QUuid::createUuid()};
}

// Transcribe-last uses its own uploader from h.uploaders, not the dictation's. It resends the
// stored file and request id with the shortcut's language, no diarization and no AI.
TEST(TranscribeLast, SendsTheNewestRecordingAgainAndInsertsTheText)
{
    DictationHarness h;
    const HistoryWriter::Entry newest = entry();
    h.history.newest = std::optional(newest);
    DictationShortcut s = DictationHarness::shortcut(ShortcutAction::transcribeLast);
    s.inputLanguageCode = QStringLiteral("it");
    h.press(s);
    ASSERT_EQ(h.uploaders.made.size(), 1u);
    FakeUploader *upload = h.uploaders.made[0];
    ASSERT_EQ(upload->requests.size(), 1u);
    EXPECT_EQ(upload->requests[0].filePath, *newest.filePath);
    EXPECT_EQ(upload->requests[0].requestId, *newest.requestId);
    EXPECT_EQ(upload->requests[0].languages, QStringLiteral("it"));
    EXPECT_FALSE(upload->requests[0].diarization);
    EXPECT_FALSE(upload->requests[0].ai);
    EXPECT_TRUE(h.uploader.requests.empty()); // not the dictation's own upload

    // No "language" needed here.
    upload->replyAndFinish(QVariantMap{{QStringLiteral("text"), QStringLiteral("again")}});
    EXPECT_EQ(h.inserter.injected, QStringList{QStringLiteral("again")});
    ASSERT_EQ(h.history.rows.size(), 1u);
    EXPECT_EQ(h.history.rows[0].level, HistoryManagerLogLevel::success);
    // The success row is logged under a new request id, not the one of the resent recording.
    EXPECT_NE(h.history.rows[0].requestId, *newest.requestId);
    // Runs deferred work so the finished job is removed from the running count.
    DictationHarness::drain();
    EXPECT_EQ(h.flow->transcribeLast().runningCount(), 0u);
}

TEST(TranscribeLast, NothingHappensWithoutAUsableEntry)
{
    // The four cases: no entry, an entry without a path, one without a request id, and a fetch
    // error. Each is ignored silently, with no upload and no alert.
    const std::variant<std::optional<HistoryWriter::Entry>, HistoryWriter::FetchError> cases[] = {
        std::optional<HistoryWriter::Entry>(),
        std::optional(HistoryWriter::Entry{std::nullopt, QUuid::createUuid()}),
        std::optional(HistoryWriter::Entry{QStringLiteral("/tmp/recordings/a.caf"), std::nullopt}),
        HistoryWriter::FetchError{QStringLiteral("disk I/O error")},
    };
    for (const auto &newest : cases) {
        DictationHarness h;
        h.history.newest = newest;
        h.press(DictationHarness::shortcut(ShortcutAction::transcribeLast));
        EXPECT_TRUE(h.uploaders.made.empty());
        EXPECT_TRUE(h.alerts.alerts.empty());
    }
}

// Files outside the recordings folders are never sent, and a recording that is gone is not tried:
// the user is told which of the two it is.
TEST(TranscribeLast, FilesOutsideTheRecordingsFoldersOrGoneAreNeverSentAndTheUserIsTold)
{
    // The alert is a fixed prefix, the path and one of these endings.
    // "/tmp/recordings/../secret.txt" starts with the folder but ends outside it, so it gets
    // notSent: the path is resolved before the check.
    const QString notSent = QStringLiteral("\" is not in a recordings folder, so it is not sent.");
    const QString gone = QStringLiteral("\" no longer exists.");
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/home/user/.ssh/id_ed25519"), notSent},
        {QStringLiteral("/tmp/recordings/../secret.txt"), notSent},
        {QStringLiteral("/tmp/recordings/rec_deleted.caf"), gone},
    };
    for (const auto &[path, says] : cases) {
        SCOPED_TRACE(path.toStdString());
        DictationHarness h;
        // Marks this one path as gone for the fake recorders; the other two paths are refused
        // before existence matters.
        h.recorders.missing << QStringLiteral("/tmp/recordings/rec_deleted.caf");
        HistoryWriter::Entry row;
        row.filePath = path;
        row.requestId = QUuid::createUuid();
        h.history.newest = std::optional(row);
        h.press(DictationHarness::shortcut(ShortcutAction::transcribeLast));
        EXPECT_TRUE(h.uploaders.made.empty());
        ASSERT_EQ(h.alerts.alerts.size(), 1u);
        EXPECT_EQ(h.alerts.lastText(),
                  QStringLiteral("The last recording cannot be transcribed again: the file \"") + path + says);
        EXPECT_EQ(h.status(), AppActivity::idle);
    }
}

// No upload is made while offline, and the network alert is flagged to show even if it repeats.
TEST(TranscribeLast, OfflineShowsTheOfflineAlertEvenIfRepeated)
{
    DictationHarness h;
    h.appState.internet = false;
    h.history.newest = std::optional(entry());
    h.press(DictationHarness::shortcut(ShortcutAction::transcribeLast));
    EXPECT_TRUE(h.uploaders.made.empty());
    ASSERT_EQ(h.alerts.alerts.size(), 1u);
    EXPECT_TRUE(h.alerts.alerts[0].showEvenIfRepeated);
    EXPECT_EQ(h.alerts.lastText(), errorDescription(ODLLocalizedError::networkError));
}

// A 502 reply with no "text" field: without an error it is logged as a warning and shows no alert;
// with an error it is logged as an error and shows one alert. Nothing is inserted either way.
TEST(TranscribeLast, ReplyWithoutTextAndErrorsAreRecorded)
{
    const DictationError failure = DictationError::localized(ODLLocalizedError::uploadFailedError);
    for (const bool withError : {false, true}) {
        DictationHarness h;
        h.history.newest = std::optional(entry());
        h.press(DictationHarness::shortcut(ShortcutAction::transcribeLast));
        ASSERT_EQ(h.uploaders.made.size(), 1u);
        h.uploaders.made[0]->replyAndFinish(QVariantMap{{QStringLiteral("detail"), QStringLiteral("x")}}, 502,
                                            withError ? std::optional(failure) : std::nullopt);
        ASSERT_EQ(h.history.rows.size(), 1u);
        EXPECT_EQ(h.history.rows[0].level, withError ? HistoryManagerLogLevel::error : HistoryManagerLogLevel::warning);
        EXPECT_EQ(h.alerts.alerts.size(), withError ? 1u : 0u);
        EXPECT_TRUE(h.inserter.injected.isEmpty());
    }
}

// Its insertion must not end a dictation that started meanwhile.
TEST(TranscribeLast, ReturnsToIdleOnlyForItsOwnRequest)
{
    // The transcribe-last upload is still pending when a new recording starts. Its reply is
    // inserted, but the app stays in recording with the recording status image, because only its
    // own request may return the app to idle.
    DictationHarness h;
    h.history.newest = std::optional(entry());
    h.press(DictationHarness::shortcut(ShortcutAction::transcribeLast));
    ASSERT_EQ(h.uploaders.made.size(), 1u);
    h.press(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
    ASSERT_EQ(h.status(), AppActivity::recording);
    h.uploaders.made[0]->replyAndFinish(QVariantMap{{QStringLiteral("text"), QStringLiteral("again")}});
    EXPECT_EQ(h.inserter.injected, QStringList{QStringLiteral("again")});
    EXPECT_EQ(h.status(), AppActivity::recording);
    EXPECT_EQ(h.statusImage.last(), QStringLiteral("rec_status"));
}

} // namespace
