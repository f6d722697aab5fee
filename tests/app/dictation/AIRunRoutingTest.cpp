#include "RealAIHarness.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

// The application in front when a shortcut is pressed, and the one the user switches to afterwards.
constexpr qint64 kTarget = 4242;
constexpr qint64 kOther = 5151;

// Interleavings of AI runs from the results window, a dictation and copy-text, through the real
// executor: each result lands where its own action said and nowhere else.
struct RoutingCase {
    const char *name;
    std::function<void(RealAITest &)> act;
    QStringList inserted;              // into the application in front, in order
    QList<std::optional<qint64>> into; // the application in front at each of those insertions
    QString editor;                    // the results window's editor afterwards; empty: the window is gone
    QStringList requests;              // how the AI server ended each request: "ok" answered, "client_gone" left
};

const QStringList kAnswered{QStringLiteral("ok")};
// The cancel came once the request was at the server, which then saw the client leave.
const QStringList kAbandoned{QStringLiteral("client_gone")};

class AIRunRoutingTest : public RealAITest, public ::testing::WithParamInterface<RoutingCase> {};

TEST_P(AIRunRoutingTest, EachResultLandsWhereItsActionSaid)
{
    const RoutingCase &c = GetParam();
    c.act(*this);
    const auto delivered = [&] {
        return h->inserter.injected == c.inserted && h->inserter.injectedInto == c.into && editorText() == c.editor;
    };
    // On a deadline; the checks below say what differs when it passes.
    const bool reached = QTest::qWaitFor(delivered, 15000);
    // A late or misrouted answer would have landed by now.
    settle(c.requests.size());
    EXPECT_EQ(h->inserter.injected, c.inserted);
    EXPECT_EQ(h->inserter.injectedInto, c.into);
    EXPECT_EQ(editorText(), c.editor);
    EXPECT_EQ(completionVerdicts(), c.requests);
    EXPECT_TRUE(reached);
}

void pasteKey(IntelligenceResultsView &view)
{
    view.handleKeyEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier));
}

void escapeKey(IntelligenceResultsView &view)
{
    view.handleKeyEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
}

// The user brings another application to the front.
void switchTo(DictationHarness &h, qint64 pid)
{
    h.frontmost.running.insert(pid);
    h.frontmost.front = pid;
}

// A plain dictation pressed in kTarget, uploading while the user works in kOther.
void dictationUploadingWhileInAnotherApp(DictationHarness &h)
{
    h.recordAndUpload(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
    switchTo(h, kOther);
}

DictationShortcut aiShortcut(const QString &itemId)
{
    return DictationHarness::shortcut(ShortcutAction::recordAndProcessWithAI, true, itemId);
}

INSTANTIATE_TEST_SUITE_P(
    Interleavings, AIRunRoutingTest,
    ::testing::Values(
        // The right click's answer goes to the editor; the text used as is goes to the application.
        RoutingCase{"rightClickThenUseAsIsBeforeTheAnswer",
                    [](RealAITest &t) {
                        t.slowServers();
                        t.results->openIntelligenceResultsWindow(QStringLiteral("draft words"));
                        t.view()->runItemWithoutClosing(itemId(BuiltInPrompt::askAI));
                        t.view()->useTextAsIs();
                    },
                    {QStringLiteral("draft words")},
                    {kTarget},
                    QStringLiteral("DRAFT WORDS"),
                    kAnswered},
        // Ctrl+Return pastes the editor's text the same way.
        RoutingCase{"rightClickThenPasteKeyBeforeTheAnswer",
                    [](RealAITest &t) {
                        t.slowServers();
                        t.results->openIntelligenceResultsWindow(QStringLiteral("draft words"));
                        t.view()->runItemWithoutClosing(itemId(BuiltInPrompt::askAI));
                        pasteKey(*t.view());
                    },
                    {QStringLiteral("draft words")},
                    {kTarget},
                    QStringLiteral("DRAFT WORDS"),
                    kAnswered},
        // The left click pastes its own result and closes the window; the right click's answer has
        // no editor left and goes nowhere.
        RoutingCase{"rightClickThenLeftClick",
                    [](RealAITest &t) {
                        t.slowServers();
                        t.results->openIntelligenceResultsWindow(QStringLiteral("Some Words"));
                        t.view()->runItemWithoutClosing(itemId(BuiltInPrompt::askAI));
                        t.view()->runItemAndClose(itemId(PostProcess::lowercaseAll), itemId(PostProcess::lowercaseAll));
                    },
                    {QStringLiteral("some words")},
                    {kTarget},
                    QString(),
                    kAnswered},
        // A cancelled dictation takes nothing with it: the window's paste still lands. The dictation's own
        // AI run ends with it.
        RoutingCase{"cancelADictationThenPasteInAnOpenResultsWindow",
                    [](RealAITest &t) {
                        t.slowServers();
                        t.results->openIntelligenceResultsWindow(QStringLiteral("window text"));
                        t.h->recordAndUpload(aiShortcut(t.addPreset()));
                        t.h->uploader.reply(DictationHarness::transcript(QStringLiteral("dictated")));
                        t.untilRequestsLeave();
                        t.h->controller().cancelRecordingAndProcessing();
                        pasteKey(*t.view());
                    },
                    {QStringLiteral("window text")},
                    {kTarget},
                    QStringLiteral("window text"),
                    kAbandoned},
        // Copy-text opened the window; a right click there and an AI dictation run at the same time.
        RoutingCase{
            "anAIDictationWhileACopyTextResultsWindowIsOpen",
            [](RealAITest &t) {
                t.h->clipboard.selection = QStringLiteral("Selected Text");
                t.h->press(DictationHarness::shortcut(ShortcutAction::copyTextAndAskAI, true,
                                                      itemId(PostProcess::lowercaseAll), QStringLiteral("dialog")));
                ASSERT_TRUE(QTest::qWaitFor([&] { return t.editorText() == QStringLiteral("selected text"); }, 5000));
                ASSERT_TRUE(QTest::qWaitFor([&] { return t.h->status() == AppActivity::idle; }, 5000));
                t.slowServers();
                t.view()->runItemWithoutClosing(itemId(BuiltInPrompt::fixGrammar));
                t.h->recordAndUpload(aiShortcut(itemId(PostProcess::uppercaseAll)));
                t.h->uploader.replyAndFinish(DictationHarness::transcript(QStringLiteral("dictated words")));
            },
            {QStringLiteral("DICTATED WORDS")},
            {kTarget},
            QStringLiteral("SELECTED TEXT"),
            kAnswered},
        // With no dictation in flight the AI overlay's cancel ends the window's runs: a left click's answer
        // is neither pasted...
        RoutingCase{"leftClickThenCancelBeforeTheAnswer",
                    [](RealAITest &t) {
                        t.slowServers();
                        t.results->openIntelligenceResultsWindow(QStringLiteral("draft words"));
                        t.view()->runItemAndClose(itemId(BuiltInPrompt::askAI), itemId(BuiltInPrompt::askAI));
                        t.untilRequestsLeave();
                        t.h->controller().cancelRecordingAndProcessing();
                    },
                    {},
                    {},
                    QString(),
                    kAbandoned},
        // ...nor shown, when the completion type at its start said dialog...
        RoutingCase{"leftClickOfADialogTypeThenCancelBeforeTheAnswer",
                    [](RealAITest &t) {
                        t.slowServers();
                        t.h->appState.active = DictationHarness::shortcut(ShortcutAction::copyTextAndAskAI, true,
                                                                          std::nullopt, QStringLiteral("dialog"));
                        t.results->openIntelligenceResultsWindow(QStringLiteral("draft words"));
                        t.view()->runItemAndClose(itemId(BuiltInPrompt::askAI), itemId(BuiltInPrompt::askAI));
                        t.untilRequestsLeave();
                        t.h->controller().cancelRecordingAndProcessing();
                    },
                    {},
                    {},
                    QString(),
                    kAbandoned},
        // ...and a right click's answer does not replace the editor's text.
        RoutingCase{"rightClickThenCancelBeforeTheAnswer",
                    [](RealAITest &t) {
                        t.slowServers();
                        t.results->openIntelligenceResultsWindow(QStringLiteral("draft words"));
                        t.view()->runItemWithoutClosing(itemId(BuiltInPrompt::askAI));
                        t.untilRequestsLeave();
                        t.h->controller().cancelRecordingAndProcessing();
                    },
                    {},
                    {},
                    QStringLiteral("draft words"),
                    kAbandoned},
        // A right click's answer arrives while a dictation uploads: the dictation still goes where it was
        // pressed, not to the application in front when its text comes.
        RoutingCase{"anEditorAnswerWhileADictationUploads",
                    [](RealAITest &t) {
                        t.slowServers();
                        t.results->openIntelligenceResultsWindow(QStringLiteral("draft words"));
                        t.view()->runItemWithoutClosing(itemId(BuiltInPrompt::askAI));
                        dictationUploadingWhileInAnotherApp(*t.h);
                        ASSERT_TRUE(
                            QTest::qWaitFor([&] { return t.editorText() == QStringLiteral("DRAFT WORDS"); }, 5000));
                        t.h->uploader.replyAndFinish(DictationHarness::transcript(QStringLiteral("dictated words")));
                    },
                    {QStringLiteral("dictated words")},
                    {kTarget},
                    QStringLiteral("DRAFT WORDS"),
                    kAnswered},
        // The same while the server completes a dictation's AI item: its dialog type still holds, so the
        // completion is shown, not pasted into the application in front.
        RoutingCase{"anEditorAnswerWhileADictationAwaitsItsCompletion",
                    [](RealAITest &t) {
                        t.slowServers();
                        t.results->openIntelligenceResultsWindow(QStringLiteral("draft words"));
                        t.view()->runItemWithoutClosing(itemId(BuiltInPrompt::askAI));
                        t.h->recordAndUpload(DictationHarness::shortcut(ShortcutAction::recordAndProcessWithAI, true,
                                                                        itemId(BuiltInPrompt::fixGrammar),
                                                                        QStringLiteral("dialog")));
                        t.h->uploader.reply(DictationHarness::transcript(QStringLiteral("dictated words")));
                        switchTo(*t.h, kOther);
                        ASSERT_TRUE(
                            QTest::qWaitFor([&] { return t.editorText() == QStringLiteral("DRAFT WORDS"); }, 5000));
                        t.h->uploader.replyAndFinish(
                            QVariantMap{{QStringLiteral("completion"), QStringLiteral("Dictated words.")}});
                    },
                    {},
                    {},
                    QStringLiteral("Dictated words."),
                    kAnswered},
        // The results window opened and closed during a dictation's upload leaves that dictation alone.
        RoutingCase{"theResultsWindowOpenedAndClosedDuringAnUpload",
                    [](RealAITest &t) {
                        dictationUploadingWhileInAnotherApp(*t.h);
                        t.results->openIntelligenceResultsWindow(QStringLiteral("window text"));
                        escapeKey(*t.view());
                        t.h->uploader.replyAndFinish(DictationHarness::transcript(QStringLiteral("dictated words")));
                    },
                    {QStringLiteral("dictated words")},
                    {kTarget},
                    QString(),
                    {}},
        // So does a copy-text "dialog" window, from its opening through its return to idle to its Escape.
        RoutingCase{
            "aCopyTextDialogDuringAnotherDictationsUpload",
            [](RealAITest &t) {
                dictationUploadingWhileInAnotherApp(*t.h);
                t.h->clipboard.selection = QStringLiteral("Selected Text");
                t.h->press(DictationHarness::shortcut(ShortcutAction::copyTextAndAskAI, true,
                                                      itemId(PostProcess::lowercaseAll), QStringLiteral("dialog")));
                ASSERT_TRUE(QTest::qWaitFor([&] { return t.editorText() == QStringLiteral("selected text"); }, 5000));
                ASSERT_TRUE(QTest::qWaitFor([&] { return !t.executor->hasRunsInFlight(); }, 5000));
                escapeKey(*t.view());
                t.h->uploader.replyAndFinish(DictationHarness::transcript(QStringLiteral("dictated words")));
            },
            {QStringLiteral("dictated words")},
            {kTarget},
            QString(),
            {}},
        // A copy-text shortcut whose item is the editor delivers nothing and ends nothing else.
        RoutingCase{"aCopyTextEditorItemDuringAnotherDictationsUpload",
                    [](RealAITest &t) {
                        dictationUploadingWhileInAnotherApp(*t.h);
                        t.h->clipboard.selection = QStringLiteral("Selected Text");
                        t.h->press(DictationHarness::shortcut(ShortcutAction::copyTextAndAskAI, true,
                                                              itemId(HardCodedItem::editor)));
                        t.h->uploader.replyAndFinish(DictationHarness::transcript(QStringLiteral("dictated words")));
                    },
                    {QStringLiteral("dictated words")},
                    {kTarget},
                    QString(),
                    {}},
        // While a dictation is in flight a cancel stands for that dictation alone: a left click's run
        // started before it still pastes its answer...
        RoutingCase{"aLeftClickRunOutlivesACancelledDictation",
                    [](RealAITest &t) {
                        t.slowServers();
                        t.results->openIntelligenceResultsWindow(QStringLiteral("draft words"));
                        t.view()->runItemAndClose(itemId(BuiltInPrompt::askAI), itemId(BuiltInPrompt::askAI));
                        t.h->recordAndUpload(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
                        t.h->controller().cancelRecordingAndProcessing();
                        t.h->uploader.lastCallbacks.result(DictationHarness::transcript(QStringLiteral("dictated")),
                                                           std::nullopt, std::nullopt);
                    },
                    {QStringLiteral("DRAFT WORDS")},
                    {kTarget},
                    QString(),
                    kAnswered},
        // ...a right click's answer still reaches the editor...
        RoutingCase{"aRightClickAnswerOutlivesACancelledDictation",
                    [](RealAITest &t) {
                        t.slowServers();
                        t.results->openIntelligenceResultsWindow(QStringLiteral("draft words"));
                        t.view()->runItemWithoutClosing(itemId(BuiltInPrompt::askAI));
                        t.h->recordAndUpload(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
                        t.h->controller().cancelRecordingAndProcessing();
                    },
                    {},
                    {},
                    QStringLiteral("DRAFT WORDS"),
                    kAnswered},
        // ...a copy-text run pastes its answer...
        RoutingCase{"aCopyTextRunOutlivesACancelledDictation",
                    [](RealAITest &t) {
                        t.slowServers();
                        t.h->clipboard.selection = QStringLiteral("Selected Text");
                        t.h->press(DictationHarness::shortcut(ShortcutAction::copyTextAndAskAI, true,
                                                              itemId(BuiltInPrompt::askAI), QStringLiteral("paste")));
                        t.h->recordAndUpload(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
                        t.h->controller().cancelRecordingAndProcessing();
                    },
                    {QStringLiteral("SELECTED TEXT")},
                    {kTarget},
                    QString(),
                    kAnswered},
        // ...and of two AI runs waiting for a server, the cancel ends the dictation's own and the left
        // click's is answered and pasted.
        RoutingCase{"theCancelEndsOnlyTheDictationsOwnAIRun",
                    [](RealAITest &t) {
                        t.slowServers();
                        t.results->openIntelligenceResultsWindow(QStringLiteral("draft words"));
                        t.view()->runItemAndClose(itemId(BuiltInPrompt::askAI), itemId(BuiltInPrompt::askAI));
                        t.untilRequestsLeave();
                        t.h->recordAndUpload(aiShortcut(t.addPreset()));
                        t.h->uploader.reply(DictationHarness::transcript(QStringLiteral("dictated")));
                        t.untilRequestsLeave();
                        t.h->controller().cancelRecordingAndProcessing();
                    },
                    {QStringLiteral("DRAFT WORDS")},
                    {kTarget},
                    QString(),
                    (QStringList{QStringLiteral("client_gone"), QStringLiteral("ok")})}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
