/*
 * Tests SessionShortcutBuilder, which builds shortcuts that exist only for a session. One kind is
 * a fresh record-and-transcribe shortcut; the other is a copy of a stored shortcut rewritten for a
 * chosen item id. The fixture supplies the store (addRow, save, rows), the list of ids that count
 * as AI items (m_aiItemIds) and the log read through newLog. Each check confirms what the copy
 * holds and that the stored row is left as it was.
 */
#include "input/InputTestFixture.h"

#include "core/AppConstants.h"
#include "core/system/TextHelpers.h"
#include "input/SessionShortcutBuilder.h"

namespace {

class SessionShortcutBuilderTest : public InputFixture {};

TEST_F(SessionShortcutBuilderTest, PlainVoiceToTextShortcut)
{
    // Nothing is copied here: no uuid, no managed object context and a modifier key code of -1.
    // The item id is the MD5 hex of "showActionsDialog".
    const auto shortcut = SessionShortcutBuilder::makeRecordAndTranscribeShortcut();
    EXPECT_EQ(shortcut->shortcutActionRawValue(), QStringLiteral("recordAndTranscribe"));
    EXPECT_EQ(shortcut->intelligenceActionCategoryRawValue(), QStringLiteral("action"));
    EXPECT_EQ(shortcut->intelligenceActionItemIdString(), md5Hex(QStringLiteral("showActionsDialog")));
    EXPECT_EQ(shortcut->intelligenceActionCompletionType(), QStringLiteral("paste"));
    EXPECT_FALSE(shortcut->hold());
    EXPECT_FALSE(shortcut->uuid());
    EXPECT_EQ(shortcut->managedObjectContext(), nullptr);
    EXPECT_EQ(shortcut->modifierEventKeyCode(), -1);
}

TEST_F(SessionShortcutBuilderTest, SessionCopiesPerItem)
{
    const QString language = AppConstants::languagesSorted().front().code;
    const QString aiItem = QStringLiteral("ai-item");
    // Overwritten before every case below, which chooses whether the language code is also an AI
    // item.
    m_aiItemIds = {aiItem, language}; // the language code is an AI item too in one case below
    struct Case {
        const char *name;
        QString action;
        bool hold;
        std::optional<QString> completion;
        QString itemId;
        bool itemIsAlsoAI;
        QString expectedAction;
        QString expectedCategory;
        QString expectedItem;
        bool expectedHold;
        QString expectedCompletion;
    };
    const QString dialogItem = md5Hex(QStringLiteral("showActionsDialog"));
    // Per case: a plain recording action with an AI item becomes recordAndProcessWithAI and keeps
    // hold. copyTextAndAskAI keeps its action and its "dialog" completion but loses hold. A pure
    // language code gives the translation category, and an id that is also an AI item stays an
    // action. An unknown id keeps the action but gets the actions-dialog item with hold off. A
    // missing completion becomes "paste" in every case.
    const Case cases[] = {
        {"voice to text becomes voice to text with AI", QStringLiteral("recordAndTranscribe"), true, std::nullopt,
         aiItem, false, QStringLiteral("recordAndProcessWithAI"), QStringLiteral("action"), aiItem, true,
         QStringLiteral("paste")},
        {"copy text keeps its action; hold goes", QStringLiteral("copyTextAndAskAI"), true, QStringLiteral("dialog"),
         aiItem, false, QStringLiteral("copyTextAndAskAI"), QStringLiteral("action"), aiItem, false,
         QStringLiteral("dialog")},
        {"a language code is a translation", QStringLiteral("recordAndTranscribe"), false, std::nullopt, language,
         false, QStringLiteral("recordAndProcessWithAI"), QStringLiteral("translation"), language, false,
         QStringLiteral("paste")},
        {"an id that is a language and an AI item is an action", QStringLiteral("recordAndProcessWithAI"), false,
         std::nullopt, language, true, QStringLiteral("recordAndProcessWithAI"), QStringLiteral("action"), language,
         false, QStringLiteral("paste")},
        {"an unknown id keeps the action and gets the actions dialog", QStringLiteral("showHistory"), true,
         std::nullopt, QStringLiteral("nothing"), false, QStringLiteral("showHistory"), QStringLiteral("action"),
         dialogItem, false, QStringLiteral("paste")},
    };
    // One stored row with modifier key code 61 is reused by every case. It is changed and saved
    // before each build.
    const auto stored = addRow(QStringLiteral("recordAndTranscribe"), QStringLiteral(u"\u2325"), 61);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_aiItemIds = c.itemIsAlsoAI ? QStringList{aiItem, language} : QStringList{aiItem};
        stored->setShortcutActionRawValue(c.action);
        stored->setHold(c.hold);
        stored->setIntelligenceActionCompletionType(c.completion);
        // Saving first means that any unsaved change found afterwards can only come from the
        // builder.
        save();
        const auto copy = SessionShortcutBuilder::activateSessionShortcut(stored, c.itemId);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->shortcutActionRawValue(), c.expectedAction);
        EXPECT_EQ(copy->intelligenceActionCategoryRawValue(), c.expectedCategory);
        EXPECT_EQ(copy->intelligenceActionItemIdString(), c.expectedItem);
        EXPECT_EQ(copy->hold(), c.expectedHold);
        EXPECT_EQ(copy->intelligenceActionCompletionType(), c.expectedCompletion);
        // Same identity and binding, but never part of the store.
        EXPECT_EQ(copy->uuid(), stored->uuid());
        EXPECT_EQ(copy->modifierEventKeyCode(), 61);
        EXPECT_EQ(copy->managedObjectContext(), nullptr);
        // The builder must not touch the stored row: it has no pending changes and keeps the
        // action it was given.
        EXPECT_FALSE(stored->hasChanges());
        EXPECT_EQ(stored->shortcutActionRawValue(), c.action);
    }
    // No case inserted a row into the store.
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(SessionShortcutBuilderTest, NothingWithoutAnActiveShortcut)
{
    // Both entry points return nothing without an active shortcut, and activateSessionShortcut
    // logs why.
    EXPECT_FALSE(SessionShortcutBuilder::activateRecordAndTranscribeShortcut(nullptr));
    EXPECT_FALSE(SessionShortcutBuilder::activateSessionShortcut(nullptr, QStringLiteral("x")));
    EXPECT_TRUE(newLog().contains(QStringLiteral(
        "AppState.activateSessionShortcut() - self.currentlyActiveUserShortcut == nil, unable to proceed")));
    const auto active = addRow(QStringLiteral("copyTextAndAskAI"), QStringLiteral(u"\u2325S"));
    const auto plain = SessionShortcutBuilder::activateRecordAndTranscribeShortcut(active);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->shortcutActionRawValue(), QStringLiteral("recordAndTranscribe"));
    // The active row's identity is not carried over; the result matches the plain shortcut of the
    // first test.
    EXPECT_FALSE(plain->uuid()); // not a copy of the active shortcut
}

} // namespace
