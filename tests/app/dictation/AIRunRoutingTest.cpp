#include "RealAIHarness.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

// Interleavings of AI runs from the results window, a dictation and copy-text, through the real
// executor: each result lands where its own action said and nowhere else.
struct RoutingCase {
    const char *name;
    std::function<void(RealAITest &)> act;
    QStringList inserted;  // into the application in front, in order
    QString editor;        // the results window's editor afterwards; empty: the window is gone
    qsizetype completions; // AI requests the emulator ends, answered or abandoned
};

class AIRunRoutingTest : public RealAITest, public ::testing::WithParamInterface<RoutingCase> {};

TEST_P(AIRunRoutingTest, EachResultLandsWhereItsActionSaid)
{
    const RoutingCase &c = GetParam();
    c.act(*this);
    const auto settled = [&] { return h->inserter.injected == c.inserted && editorText() == c.editor; };
    // On a deadline; the checks below say what differs when it passes.
    const bool reached = QTest::qWaitFor(settled, 15000);
    // A late or misrouted answer would have arrived by now.
    waitForLateAnswers();
    EXPECT_EQ(h->inserter.injected, c.inserted);
    EXPECT_EQ(editorText(), c.editor);
    EXPECT_TRUE(reached);
}

void pasteKey(IntelligenceResultsView &view)
{
    view.handleKeyEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier));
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
                    QStringLiteral("DRAFT WORDS"),
                    1},
        // Ctrl+Return pastes the editor's text the same way.
        RoutingCase{"rightClickThenPasteKeyBeforeTheAnswer",
                    [](RealAITest &t) {
                        t.slowServers();
                        t.results->openIntelligenceResultsWindow(QStringLiteral("draft words"));
                        t.view()->runItemWithoutClosing(itemId(BuiltInPrompt::askAI));
                        pasteKey(*t.view());
                    },
                    {QStringLiteral("draft words")},
                    QStringLiteral("DRAFT WORDS"),
                    1},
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
                    QString(),
                    1},
        // A cancelled dictation takes nothing with it: the window's paste still lands.
        RoutingCase{"cancelADictationThenPasteInAnOpenResultsWindow",
                    [](RealAITest &t) {
                        t.slowServers();
                        t.results->openIntelligenceResultsWindow(QStringLiteral("window text"));
                        t.h->recordAndUpload(aiShortcut(t.addPreset()));
                        t.h->uploader.reply(DictationHarness::transcript(QStringLiteral("dictated")));
                        t.h->controller().cancelRecordingAndProcessing();
                        pasteKey(*t.view());
                    },
                    {QStringLiteral("window text")},
                    QStringLiteral("window text"),
                    1},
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
            QStringLiteral("SELECTED TEXT"),
            1}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
