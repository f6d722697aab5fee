/*
 * Tests UserShortcutQueries, which derives display titles, AI item titles and key-down or key-up
 * closures from a UserShortcut row. It also tests DatabaseHelpers' fetching of rows in sort order.
 * The fixture's m_actions records each handler call that a closure makes, and the log is read
 * through newLog. Rows come either from addRow, which stores them in the fixture's context, or
 * from plain construction when storage doesn't matter.
 */
#include "input/InputTestFixture.h"

#include "core/AppConstants.h"
#include "core/store/ManagedObjectContext.h"
#include "core/store/UserShortcut.h"
#include "input/DatabaseHelpers.h"
#include "input/UserShortcutQueries.h"

#include <QDateTime>

namespace {

class UserShortcutQueriesTest : public InputFixture {};

TEST_F(UserShortcutQueriesTest, DisplayTitles)
{
    struct Case {
        std::optional<QString> direction;
        std::optional<QString> text;
        int mouseButton;
        QString expected;
    };
    // What the table shows: a non-empty direction with a single modifier gives "Left" or "Right"
    // plus its name. Without a direction, the modifiers and the key are joined with "+". A mouse
    // button of 0 or more wins even over leftover key text. A row with no usable key text and no
    // button gets a null title, even when it has a direction.
    const Case cases[] = {
        {QStringLiteral("right"), QStringLiteral(u"\u2325"), -1, QStringLiteral("Right Alt")},
        {QStringLiteral("left"), QStringLiteral(u"\u2318"), -1, QStringLiteral("Left Super")},
        {QStringLiteral("left"), QStringLiteral(u"\u2303"), -1, QStringLiteral("Left Ctrl")},
        {QString(), QStringLiteral(u"\u2325\u21E7S"), -1, QStringLiteral("Alt+Shift+S")},
        {QString(), QStringLiteral(u"\u2318"), -1, QStringLiteral("Super")},
        {std::nullopt, QStringLiteral(u"\u2325S"), -1, QStringLiteral("Alt+S")},
        {std::nullopt, QStringLiteral("F12"), -1, QStringLiteral("F12")},
        {std::nullopt, std::nullopt, 2, QStringLiteral("Mouse 2")},
        {std::nullopt, QStringLiteral(u"\u2325S"), 3, QStringLiteral("Mouse 3")}, // stale key text
        {QString(), std::nullopt, 1, QStringLiteral("Mouse 1")},
        {std::nullopt, std::nullopt, -1, QString()},
        {std::nullopt, QString(), -1, QString()},
        {QStringLiteral("right"), std::nullopt, -1, QString()},
    };
    for (const auto &c : cases) {
        UserShortcut row;
        row.setSingleModifierDirection(c.direction);
        row.setShortcutString(c.text);
        // A button of -1 means no mouse binding.
        row.setMouseEventMouseButton(qint16(c.mouseButton));
        EXPECT_EQ(UserShortcutQueries::displayTitle(row), c.expected) << c.expected.toStdString();
        EXPECT_FALSE(UserShortcutQueries::displayTitle(row).isNull() && !c.expected.isNull());
    }
}

TEST_F(UserShortcutQueriesTest, AITitlesByCategory)
{
    auto row = addRow(QStringLiteral("recordAndProcessWithAI"), QStringLiteral(u"\u2325T"));
    const auto &language = AppConstants::languages().front();

    row->setIntelligenceActionCategoryRawValue(QStringLiteral("translation"));
    row->setIntelligenceActionItemIdString(language.code);
    // For a translation, the item id must be a known language code. An unknown or missing id
    // yields no title at all.
    EXPECT_EQ(UserShortcutQueries::titleForAIItem(row), language.displayName());
    row->setIntelligenceActionItemIdString(QStringLiteral("xx-unknown"));
    EXPECT_FALSE(UserShortcutQueries::titleForAIItem(row));
    row->setIntelligenceActionItemIdString(std::nullopt);
    EXPECT_FALSE(UserShortcutQueries::titleForAIItem(row));

    row->setIntelligenceActionCategoryRawValue(QStringLiteral("action"));
    row->setIntelligenceActionItemIdString(QStringLiteral("abc"));
    // For an action, the title comes from the fixture's lookup for "abc". With no item id the
    // result is an empty string, not nothing, unlike the translation case.
    EXPECT_EQ(UserShortcutQueries::titleForAIItem(row), QStringLiteral("Title of abc"));
    row->setIntelligenceActionItemIdString(std::nullopt);
    EXPECT_EQ(UserShortcutQueries::titleForAIItem(row), QString());
    // Saved so the row starts the next step without pending changes.
    save();

    // "none" is answered as an action and repaired (saved) shortly after.
    row->setIntelligenceActionCategoryRawValue(QStringLiteral("none"));
    row->setIntelligenceActionItemIdString(QStringLiteral("abc"));
    // Saving the bad category first makes the later repair the row's only change.
    save();
    // The answer treats "none" as an action, but the stored value stays unchanged until the event
    // loop runs.
    EXPECT_EQ(UserShortcutQueries::titleForAIItem(row), QStringLiteral("Title of abc"));
    EXPECT_EQ(row->intelligenceActionCategoryRawValue(), QStringLiteral("none"));
    processEvents();
    EXPECT_EQ(row->intelligenceActionCategoryRawValue(), QStringLiteral("action"));
    // The repair was saved as well as applied.
    EXPECT_FALSE(row->hasChanges());
}

TEST_F(UserShortcutQueriesTest, EveryActionDispatchesToItsHandlerOnKeyDownAndUp)
{
    struct Case {
        ShortcutAction action;
        QString down;
        std::optional<ContentViewTab> tab;
        bool itemPassedOnDown;
        bool hasKeyUp;
    };
    const Case cases[] = {
        {ShortcutAction::recordAndTranscribe, QStringLiteral("handleRecording"), {}, false, true},
        {ShortcutAction::voiceToDialog, QStringLiteral("handleRecording"), {}, false, true},
        {ShortcutAction::recordAndProcessWithAI, QStringLiteral("handleRecording"), {}, true, true},
        {ShortcutAction::copyTextAndAskAI, QStringLiteral("copyTextAndAskAI"), {}, true, false},
        {ShortcutAction::showIntelligence, QStringLiteral("showMainWindowTab"), ContentViewTab::ai, false, false},
        {ShortcutAction::recordAndTranscribeToFlat, QStringLiteral("handleRecording"), {}, false, true},
        {ShortcutAction::recordAndTranscribeToCaps, QStringLiteral("handleRecording"), {}, false, true},
        {ShortcutAction::transcribeLast, QStringLiteral("transcribeLast"), {}, false, false},
        {ShortcutAction::showHistory, QStringLiteral("showMainWindowTab"), ContentViewTab::history, false, false},
        {ShortcutAction::showSubstitutions, QStringLiteral("showMainWindowTab"), ContentViewTab::substitutions, false,
         false},
        {ShortcutAction::showFileToText, QStringLiteral("showMainWindowTab"), ContentViewTab::files, false, false},
        {ShortcutAction::continuousVoiceToText, QStringLiteral("keyDownContinuousVoiceToText"), {}, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(rawValue(c.action).toStdString());
        auto row = std::make_shared<UserShortcut>();
        row->setShortcutActionRawValue(rawValue(c.action));
        row->setIntelligenceActionItemIdString(QStringLiteral("item"));
        const auto down = UserShortcutQueries::keyDownAction(row);
        const auto up = UserShortcutQueries::keyUpAction(row);
        // Hold is read when the closure runs, not when it is made.
        row->setHold(false);
        m_actions->calls.clear();
        down();
        // Each key-down produces exactly one handler call, whatever the action.
        ASSERT_EQ(m_actions->calls.size(), 1u);
        const auto &call = m_actions->calls.front();
        EXPECT_EQ(call.what, c.down);
        EXPECT_EQ(call.tab, c.tab);
        if (call.what == QStringLiteral("handleRecording")) {
            EXPECT_EQ(call.action, c.action);
            EXPECT_FALSE(call.hold);
            // The handler receives the same row object, not a copy.
            EXPECT_EQ(call.row, row);
        }
        if (call.what == QStringLiteral("handleRecording") || call.what == QStringLiteral("copyTextAndAskAI")) {
            // Only recordAndProcessWithAI and copyTextAndAskAI pass the item id on key-down.
            EXPECT_EQ(call.itemId.has_value(), c.itemPassedOnDown);
        }
        m_actions->calls.clear();
        up();
        // Only the recording actions answer key-up, with handleRecordingKeyUp for the same action.
        // Every other action's key-up closure does nothing.
        EXPECT_EQ(m_actions->calls.size(), c.hasKeyUp ? 1u : 0u);
        if (c.hasKeyUp) {
            EXPECT_EQ(m_actions->calls.front().what, QStringLiteral("handleRecordingKeyUp"));
            EXPECT_EQ(m_actions->calls.front().action, c.action);
        }
    }
}

TEST_F(UserShortcutQueriesTest, UnknownActionNamesOnlyLog)
{
    for (const std::optional<QString> &name :
         {std::optional<QString>(QStringLiteral("recordAndTranscrib")), std::optional<QString>()}) {
        auto row = std::make_shared<UserShortcut>();
        row->setShortcutActionRawValue(name);
        UserShortcutQueries::keyDownAction(row)();
        UserShortcutQueries::keyUpAction(row)();
        const QString text = name.value_or(QStringLiteral("??"));
        EXPECT_TRUE(newLog().contains(
            QStringLiteral("UserShortcut.keyDownAction: no ShortcutAction for shortcutActionRawValue: ") + text));
        EXPECT_TRUE(newLog().contains(
            QStringLiteral("UserShortcut.keyUpAction: no ShortcutAction for shortcutActionRawValue: ") + text));
    }
    EXPECT_TRUE(m_actions->calls.empty());
}

TEST_F(UserShortcutQueriesTest, FetchesSortByOrderThenCreationTime)
{
    // The last argument is the sort order. a and c tie at 2, so their creation order decides
    // between them: ascending gives b, a, c and descending gives c, a, b.
    auto a = addRow(QStringLiteral("showHistory"), QStringLiteral("A"), -1, -1, 2);
    auto b = addRow(QStringLiteral("showHistory"), QStringLiteral("B"), -1, -1, 1);
    auto c = addRow(QStringLiteral("showHistory"), QStringLiteral("C"), -1, -1, 2);
    // Only the combinations with both flags true (ascending) and both false (descending) are
    // checked.
    const auto ascending = DatabaseHelpers::getUserShortcuts(true, true, *m_context);
    ASSERT_TRUE(ascending);
    EXPECT_EQ(*ascending, (std::vector<std::shared_ptr<UserShortcut>>{b, a, c}));
    const auto descending = DatabaseHelpers::getUserShortcuts(false, false, *m_context);
    EXPECT_EQ(*descending, (std::vector<std::shared_ptr<UserShortcut>>{c, a, b}));
    EXPECT_EQ(DatabaseHelpers::getAllUserShortcuts(*m_context).size(), 3u);
    const auto request = DatabaseHelpers::userShortcutsFetchRequest();
    // Unsaved rows are included in fetches. The sort keys are order first, then timestamp.
    EXPECT_TRUE(request.includesPendingChanges);
    ASSERT_EQ(request.sortDescriptors.size(), 2u);
    EXPECT_EQ(request.sortDescriptors[0].key, QStringLiteral("order"));
    EXPECT_EQ(request.sortDescriptors[1].key, QStringLiteral("timestamp"));
}

} // namespace
