/*
 * Feeds transcripts and server replies through the flow and checks their effects for each shortcut
 * action: what is inserted, whether the AI double runs, the final status and the history row.
 * Other tests check the upload request built per action, a table of failures that each end with
 * one error row, one alert and idle, and the two ways a server-side AI completion can arrive. Some
 * tests use reply and others replyAndFinish, so they can observe the flow between a transcript and
 * the end of the upload.
 */
#include "DictationHarness.h"

#include <gtest/gtest.h>

namespace {

// kPreset is never registered in h.ai.serverItems, so its AI item runs in the AI executor.
// kBuiltIn is registered in the tests that use it, which makes the upload carry an AI request for
// the server.
const QString kPreset = QStringLiteral("preset-uuid");
const QString kBuiltIn = QStringLiteral("builtin-md5");

// What one transcript becomes per action.
struct ActionCase {
    const char *name;
    ShortcutAction action;
    std::optional<QString> itemId;
    QString transcript;
    // Exact list the inserter double received; empty means nothing was typed.
    QStringList inserted;
    int aiRuns;
    // processing remains only when the AI executor takes over, since the flow then leaves the
    // return to idle to it.
    AppActivity statusAfter;
};

class DictationActionTest : public ::testing::TestWithParam<ActionCase> {};

// Traces: "flat" turns "Hello World" into " hello World", with the first letter lowered and a
// space in front. "caps" turns "Straße ist gut" into "STRASSE IST GUT", because the upper case
// form of ß expands to two letters. "aiPreset" inserts nothing, runs the AI once and stays
// processing. "aiEmptyTranscript" skips the AI and ends idle.
TEST_P(DictationActionTest, TranscriptIsHandledByTheShortcutsAction)
{
    const ActionCase &c = GetParam();
    DictationHarness h;
    h.recordAndUpload(DictationHarness::shortcut(c.action, true, c.itemId));
    ASSERT_EQ(h.uploader.requests.size(), 1u);
    // The reply's language "de" differs from the default, so the final check proves the settings
    // store the language that came back.
    h.uploader.replyAndFinish(DictationHarness::transcript(c.transcript, QStringLiteral("de")));

    EXPECT_EQ(h.inserter.injected, c.inserted);
    EXPECT_EQ(int(h.ai.runs.size()), c.aiRuns);
    EXPECT_EQ(h.status(), c.statusAfter);
    // The history keeps the transcript as received, before any transform.
    ASSERT_FALSE(h.history.rows.empty());
    EXPECT_EQ(h.history.rows[0].level, HistoryManagerLogLevel::success);
    EXPECT_EQ(h.history.rows[0].message, c.transcript);
    // The history row carries the same request id the app state recorded when the request began.
    EXPECT_EQ(h.history.rows[0].requestId, h.appState.initiated);
    EXPECT_EQ(h.settings.lastLanguage, QStringLiteral("de"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DictationActionTest,
    ::testing::Values(
        ActionCase{"plain",
                   ShortcutAction::recordAndTranscribe,
                   std::nullopt,
                   QStringLiteral("Hello World"),
                   {QStringLiteral("Hello World")},
                   0,
                   AppActivity::idle},
        ActionCase{"dialog",
                   ShortcutAction::voiceToDialog,
                   std::nullopt,
                   QStringLiteral("A: hi"),
                   {QStringLiteral("A: hi")},
                   0,
                   AppActivity::idle},
        ActionCase{"flat",
                   ShortcutAction::recordAndTranscribeToFlat,
                   std::nullopt,
                   QStringLiteral("Hello World"),
                   {QStringLiteral(" hello World")},
                   0,
                   AppActivity::idle},
        ActionCase{"caps",
                   ShortcutAction::recordAndTranscribeToCaps,
                   std::nullopt,
                   QStringLiteral("Straße ist gut"),
                   {QStringLiteral("STRASSE IST GUT")},
                   0,
                   AppActivity::idle},
        // The preset runs in the AI executor, which pastes and returns to idle itself.
        ActionCase{"aiPreset",
                   ShortcutAction::recordAndProcessWithAI,
                   kPreset,
                   QStringLiteral("make it nice"),
                   {},
                   1,
                   AppActivity::processing},
        ActionCase{
            "aiEmptyTranscript", ShortcutAction::recordAndProcessWithAI, kPreset, QString(), {}, 0, AppActivity::idle},
        ActionCase{
            "emptyPlain", ShortcutAction::recordAndTranscribe, std::nullopt, QString(), {}, 0, AppActivity::idle}),
    [](const auto &info) { return std::string(info.param.name); });

// Trace: voiceToDialog alone asks for diarization, and recordAndProcessWithAI asks the server for
// AI only when its item id is a registered server item (kBuiltIn). The kPreset case uploads a
// plain request. Every case takes both the language list and the input language from the
// shortcut's "fr".
TEST(DictationHandOff, ArgumentsPerAction)
{
    struct Case {
        ShortcutAction action;
        std::optional<QString> itemId;
        bool diarization;
        bool aiRequest;
    };
    const Case cases[] = {
        {ShortcutAction::recordAndTranscribe, std::nullopt, false, false},
        {ShortcutAction::voiceToDialog, std::nullopt, true, false},
        {ShortcutAction::recordAndProcessWithAI, kBuiltIn, false, true},
        {ShortcutAction::recordAndProcessWithAI, kPreset, false, false},
    };
    for (const Case &c : cases) {
        DictationHarness h;
        // Registered in every case, so only the shortcut's item id decides whether an AI request
        // is sent.
        h.ai.serverItems[kBuiltIn] = AICompletionPromptId{QStringLiteral("fix_grammar"), {}, {}, {}, {}};
        DictationShortcut s = DictationHarness::shortcut(c.action, true, c.itemId);
        s.inputLanguageCode = QStringLiteral("fr");
        h.recordAndUpload(s);
        ASSERT_EQ(h.uploader.requests.size(), 1u);
        const TranscriptionUploadRequest &r = h.uploader.requests[0];
        EXPECT_EQ(r.diarization, c.diarization);
        EXPECT_EQ(r.ai.has_value(), c.aiRequest);
        EXPECT_EQ(r.languages, QStringLiteral("fr"));
        EXPECT_EQ(r.inputLanguageCode, std::optional<QString>(QStringLiteral("fr")));
        EXPECT_EQ(r.requestId, *h.appState.initiated);
        EXPECT_EQ(r.filePath, h.recorders.last()->filePath);
    }
}

TEST(DictationHandOff, FloatingButtonMenuChoiceWinsOverTheShortcut)
{
    DictationHarness h;
    h.ai.serverItems[kBuiltIn] = AICompletionPromptId{QStringLiteral("add_emoji"), {}, {}, {}, {}};
    const auto s = DictationHarness::shortcut(ShortcutAction::recordAndTranscribe);
    // record leaves the file unreported, so the floating choice set next is in place before the
    // upload request is built.
    FakeRecorder *recorder = h.record(s);
    h.appState.floating = DictationHarness::shortcut(ShortcutAction::recordAndProcessWithAI, true, kBuiltIn);
    recorder->finish();
    ASSERT_EQ(h.uploader.requests.size(), 1u);
    // The shortcut has no input language, so the request carries the default list "en,de"; the AI
    // request comes from the floating choice, not the shortcut.
    EXPECT_EQ(h.uploader.requests[0].languages, QStringLiteral("en,de"));
    ASSERT_TRUE(h.uploader.requests[0].ai);
    EXPECT_EQ(h.uploader.requests[0].ai->promptId, QStringLiteral("add_emoji"));
}

// Failures: each writes a history row, alerts and returns to idle.
struct FailureCase {
    const char *name;
    // nullopt means the upload produced no reply body at all.
    std::optional<QVariantMap> result;
    std::optional<DictationError> error;
    // Internet state the app state double reports when the failure is handled; it only decides the
    // "nothingOffline" case.
    bool internet;
    QString rowMessage;
    QString alertText;
    // Expected flag on the alert; in these cases only a server message sets it.
    bool showEvenIfRepeated;
};

class DictationFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DictationFailureTest, EndsWithARowAnAlertAndIdle)
{
    const FailureCase &c = GetParam();
    DictationHarness h;
    h.recordAndUpload(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
    // Set after the upload and before the reply, so only the failure handling sees it.
    h.appState.internet = c.internet;
    // Every failure is finished with status 500, which the check on the alert expects to see
    // passed through.
    h.uploader.replyAndFinish(c.result, 500, c.error);

    EXPECT_EQ(h.status(), AppActivity::idle);
    EXPECT_TRUE(h.inserter.injected.isEmpty());
    ASSERT_EQ(h.history.rows.size(), 1u);
    EXPECT_EQ(h.history.rows[0].level, HistoryManagerLogLevel::error);
    EXPECT_EQ(h.history.rows[0].message, c.rowMessage);
    EXPECT_EQ(h.history.rows[0].filePath, std::optional<QString>(h.recorders.last()->filePath));
    ASSERT_EQ(h.alerts.alerts.size(), 1u);
    EXPECT_EQ(h.alerts.lastText(), c.alertText);
    EXPECT_EQ(h.alerts.alerts[0].statusCode, std::optional<qint64>(500));
    EXPECT_EQ(h.alerts.alerts[0].showEvenIfRepeated, c.showEvenIfRepeated);
}

const DictationError kTransport = DictationError::transport(-1001, QStringLiteral("The request timed out."),
                                                            QStringLiteral("NSURLErrorDomain -1001"));

// Decision order the cases pin down: a transport error beats any body, including one with a
// message. A "message" field is shown as it is and marked to show even if repeated. A text that is
// missing its language, or is not a string, counts as an unknown error. With no body and no error
// while offline, the failure is a network error.
INSTANTIATE_TEST_SUITE_P(
    Cases, DictationFailureTest,
    ::testing::Values(
        FailureCase{"transportError", std::nullopt, kTransport, true, kTransport.localizedDescription,
                    kTransport.localizedDescription, false},
        FailureCase{"errorWinsOverMessage", QVariantMap{{QStringLiteral("message"), QStringLiteral("busy")}},
                    kTransport, true, kTransport.localizedDescription, kTransport.localizedDescription, false},
        FailureCase{"serverMessage", QVariantMap{{QStringLiteral("message"), QStringLiteral("Unauthorized")}},
                    std::nullopt, true, QStringLiteral("Unauthorized"), QStringLiteral("Unauthorized"), true},
        FailureCase{"textWithoutLanguage", QVariantMap{{QStringLiteral("text"), QStringLiteral("hi")}}, std::nullopt,
                    true, errorDescription(ODLLocalizedError::unknownError),
                    errorDescription(ODLLocalizedError::unknownError), false},
        FailureCase{"textNotAString",
                    QVariantMap{{QStringLiteral("text"), 42}, {QStringLiteral("language"), QStringLiteral("en")}},
                    std::nullopt, true, errorDescription(ODLLocalizedError::unknownError),
                    errorDescription(ODLLocalizedError::unknownError), false},
        FailureCase{"nothingOffline", std::nullopt, std::nullopt, false,
                    errorDescription(ODLLocalizedError::networkError),
                    errorDescription(ODLLocalizedError::networkError), false}),
    [](const auto &info) { return std::string(info.param.name); });

// The empty type stands for a shortcut with no completion type, and it is expected to behave like
// "paste". The first reply carries only the transcript, and the second carries the completion and
// ends the upload.
TEST(DictationResult, CompletionIsPastedOrShownByTheCompletionType)
{
    for (const QString &type : {QStringLiteral("paste"), QStringLiteral("dialog"), QString()}) {
        DictationHarness h;
        h.ai.serverItems[kBuiltIn] = AICompletionPromptId{QStringLiteral("improve_writing"), {}, {}, {}, {}};
        h.ai.answer = AIRunStart::awaitingServerCompletion;
        const auto s = DictationHarness::shortcut(ShortcutAction::recordAndProcessWithAI, true, kBuiltIn,
                                                  type.isEmpty() ? std::nullopt : std::optional<QString>(type));
        h.recordAndUpload(s);
        h.uploader.reply(DictationHarness::transcript(QStringLiteral("raw words")));
        EXPECT_EQ(h.status(), AppActivity::processing);
        // The server runs the AI item next: its overlay replaces the transcribing one.
        EXPECT_EQ(h.overlays.last(), QStringLiteral("intelligizing"));
        h.uploader.replyAndFinish(QVariantMap{{QStringLiteral("completion"), QStringLiteral("Polished words.")}});
        if (type == QStringLiteral("dialog")) {
            EXPECT_EQ(h.ai.resultsWindow, QStringList{QStringLiteral("Polished words.")});
            EXPECT_TRUE(h.inserter.injected.isEmpty());
            // "dialog" leaves the status at processing; the explicit returnToIdleAfter call then
            // stands in for the results window ending it.
            EXPECT_EQ(h.status(), AppActivity::processing); // until the results window shows it
            h.controller().returnToIdleAfter(std::nullopt);
            EXPECT_EQ(h.status(), AppActivity::idle);
        } else {
            EXPECT_EQ(h.inserter.injected, QStringList{QStringLiteral("Polished words.")});
            EXPECT_EQ(h.status(), AppActivity::idle);
        }
        // One success row for the transcript, none for the completion.
        EXPECT_EQ(h.history.rows.size(), 1u);
    }
}

// The single-JSON reply form carries the transcript and the server's completion in one object.
TEST(DictationResult, ACompletionBesideTheTranscriptInOneReplyIsPasted)
{
    // Unlike the two-reply form, one replyAndFinish here carries both fields, and the completion
    // is pasted instead of the transcript, with no alert.
    DictationHarness h;
    h.ai.serverItems[kBuiltIn] = AICompletionPromptId{QStringLiteral("improve_writing"), {}, {}, {}, {}};
    h.ai.answer = AIRunStart::awaitingServerCompletion;
    h.recordAndUpload(DictationHarness::shortcut(ShortcutAction::recordAndProcessWithAI, true, kBuiltIn));
    QVariantMap reply = DictationHarness::transcript(QStringLiteral("raw words"));
    reply.insert(QStringLiteral("completion"), QStringLiteral("Polished words."));
    h.uploader.replyAndFinish(reply);
    EXPECT_EQ(h.inserter.injected, QStringList{QStringLiteral("Polished words.")});
    EXPECT_EQ(h.status(), AppActivity::idle);
    EXPECT_TRUE(h.alerts.alerts.empty());
    EXPECT_EQ(h.history.rows.size(), 1u);
}

// The server was to complete the AI item but the reply ended without a completion.
TEST(DictationResult, AwaitedCompletionThatNeverComesEndsTheRequest)
{
    // The upload ends with only a transcript while a completion is awaited, so the request ends
    // idle with the unknown error alert.
    DictationHarness h;
    h.ai.serverItems[kBuiltIn] = AICompletionPromptId{QStringLiteral("ask_ai"), {}, {}, {}, {}};
    h.ai.answer = AIRunStart::awaitingServerCompletion;
    h.recordAndUpload(DictationHarness::shortcut(ShortcutAction::recordAndProcessWithAI, true, kBuiltIn));
    h.uploader.replyAndFinish(DictationHarness::transcript(QStringLiteral("question")));
    EXPECT_EQ(h.status(), AppActivity::idle);
    EXPECT_EQ(h.alerts.lastText(), errorDescription(ODLLocalizedError::unknownError));
}

// A finish with no reply writes one error row and one alert and returns to idle.
TEST(DictationResult, UploadEndingWithoutAnyReplyEndsTheRequest)
{
    DictationHarness h;
    h.recordAndUpload(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
    h.uploader.finish();
    EXPECT_EQ(h.status(), AppActivity::idle);
    EXPECT_EQ(h.history.rows.size(), 1u);
    EXPECT_EQ(h.alerts.alerts.size(), 1u);
}

// noItem makes the flow paste the raw transcript. The extra alert and the second history row, an
// error, say why no AI ran.
TEST(DictationResult, MissingAIItemPastesTheTranscriptAndSaysWhy)
{
    DictationHarness h;
    h.ai.answer = AIRunStart::noItem;
    h.recordAndUpload(DictationHarness::shortcut(ShortcutAction::recordAndProcessWithAI, true, QStringLiteral("gone")));
    h.uploader.replyAndFinish(DictationHarness::transcript(QStringLiteral("words")));
    EXPECT_EQ(h.status(), AppActivity::idle);
    EXPECT_EQ(h.alerts.alerts.size(), 1u);
    EXPECT_EQ(h.inserter.injected, QStringList{QStringLiteral("words")});
    // The transcript's own success row, then the failure.
    ASSERT_EQ(h.history.rows.size(), 2u);
    EXPECT_EQ(h.history.rows[1].level, HistoryManagerLogLevel::error);
}

// kPreset is not a server item, so the AI double runs it and expects a completion. Pasting with
// that run's id goes through the flow's inserter, and the executor's own return to idle is
// simulated by setupMenuWithMainMenu.
TEST(DictationResult, AIRunPastesThroughTheFlowAndReturnsToIdle)
{
    DictationHarness h;
    h.recordAndUpload(DictationHarness::shortcut(ShortcutAction::recordAndProcessWithAI, true, kPreset));
    h.uploader.replyAndFinish(DictationHarness::transcript(QStringLiteral("words")));
    ASSERT_EQ(h.ai.runs.size(), 1u);
    EXPECT_TRUE(h.ai.runs[0].expectingCompletion);
    bool pasted = false;
    h.controller().performPastingOnMainThread(
        QStringLiteral("AI result"), [&](bool ok) { pasted = ok; }, h.ai.runs[0].runId);
    h.controller().setupMenuWithMainMenu();
    EXPECT_TRUE(pasted);
    EXPECT_EQ(h.inserter.injected, QStringList{QStringLiteral("AI result")});
    EXPECT_EQ(h.status(), AppActivity::idle);
}

TEST(DictationResult, NonRecordingActionKeepsTheTranscriptInTheHistoryAndEnds)
{
    DictationHarness h;
    FakeRecorder *recorder = h.record(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
    // The active shortcut is switched to a non-recording action before the file is reported, so
    // the transcript is only kept in the history.
    h.appState.active = DictationHarness::shortcut(ShortcutAction::showHistory);
    recorder->finish();
    h.uploader.replyAndFinish(DictationHarness::transcript(QStringLiteral("kept")));
    EXPECT_TRUE(h.inserter.injected.isEmpty());
    EXPECT_EQ(h.history.rows.size(), 1u);
    EXPECT_EQ(h.status(), AppActivity::idle);
}

// reply without finish keeps the upload open, so the same message arrives twice within one
// request, and each copy raises its own alert.
TEST(DictationResult, SameServerMessageTwiceIsShownTwice)
{
    DictationHarness h;
    h.recordAndUpload(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
    const QVariantMap message{{QStringLiteral("message"), QStringLiteral("Quota exceeded")}};
    h.uploader.reply(message);
    h.uploader.reply(message);
    ASSERT_EQ(h.alerts.alerts.size(), 2u);
    EXPECT_TRUE(h.alerts.alerts[1].showEvenIfRepeated);
}

} // namespace
