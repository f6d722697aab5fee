#include "ui/settings/SettingsFixture.h"

#include "ai/HardCodedItem.h"
#include "core/store/UserShortcut.h"
#include "input/ShortcutRecordingState.h"
#include "ui/settings/UserShortcutEdits.h"
#include "ui/settings/UserShortcutView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>

namespace {

class UserShortcutViewTest : public SettingsFixture {
protected:
    std::unique_ptr<UserShortcutView> view(const std::shared_ptr<UserShortcut> &row)
    {
        auto shown = std::make_unique<UserShortcutView>(row, environment(), m_state);
        shown->show();
        return shown;
    }
    // Picks the item with this data as the user would.
    static void pick(QComboBox *combo, const QString &data)
    {
        const int index = combo->findData(data);
        ASSERT_GE(index, 0) << data.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        settle();
    }

    ShortcutRecordingState m_state;
};

TEST_F(UserShortcutViewTest, EachActionShowsItsOwnControls)
{
    m_storage->setLocalizedTranslationLanguages({language(QStringLiteral("en")), language(QStringLiteral("de"))});
    struct Case {
        ShortcutAction action;
        bool language;
        bool hold;
        bool ai;
    };
    const Case cases[] = {
        {ShortcutAction::recordAndTranscribe, true, true, false},
        {ShortcutAction::voiceToDialog, true, false, false},
        {ShortcutAction::recordAndProcessWithAI, false, true, true},
        {ShortcutAction::copyTextAndAskAI, false, false, true},
        {ShortcutAction::showIntelligence, false, false, false},
        {ShortcutAction::recordAndTranscribeToFlat, true, true, false},
        {ShortcutAction::recordAndTranscribeToCaps, true, true, false},
        {ShortcutAction::transcribeLast, true, false, false},
        {ShortcutAction::showHistory, false, false, false},
        {ShortcutAction::showSubstitutions, false, false, false},
        {ShortcutAction::showFileToText, false, false, false},
        {ShortcutAction::continuousVoiceToText, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.action).toStdString());
        const auto row = addRow(rawValue(c.action), QStringLiteral("F5"));
        row->setHold(true);
        auto shown = view(row);
        EXPECT_EQ(shown->actionPicker()->currentText(), emoji(c.action) + title(c.action));
        EXPECT_EQ(shown->languagePicker()->isVisible(), c.language);
        EXPECT_EQ(shown->holdView()->isVisible(), c.hold);
        EXPECT_TRUE(shown->holdView()->sizePolicy().retainSizeWhenHidden());
        EXPECT_EQ(shown->holdToggle()->isChecked(), c.hold) << "a hidden Hold reads off whatever is stored";
        EXPECT_EQ(shown->aiLine()->isVisible(), c.ai);
    }
    EXPECT_EQ(view(addRow(QStringLiteral("noSuchAction")))->actionPicker()->currentIndex(), 0);
}

TEST_F(UserShortcutViewTest, OneStoredLanguageShowsNoLanguagePickerAndPicksStoreCodes)
{
    m_storage->setLocalizedTranslationLanguages({language(QStringLiteral("en"))});
    const auto row = addRow(QStringLiteral("recordAndTranscribe"), QStringLiteral("F5"));
    auto shown = view(row);
    EXPECT_FALSE(shown->languagePicker()->isVisible());

    m_storage->setLocalizedTranslationLanguages({language(QStringLiteral("en")), language(QStringLiteral("de"))});
    settle();
    ASSERT_TRUE(shown->languagePicker()->isVisible());
    EXPECT_EQ(shown->languagePicker()->currentData().toString(), QStringLiteral("autodetect"));
    pick(shown->languagePicker(), QStringLiteral("de"));
    EXPECT_EQ(row->inputLanguageCode(), QStringLiteral("de"));
    EXPECT_FALSE(row->hasChanges()) << "saved";
    EXPECT_TRUE(newLog().contains(QStringLiteral("InputLanguageCodePicker.set{} - old=nil, new=de")));
    EXPECT_TRUE(newLog().contains(QStringLiteral("resolved current server title=")));
    pick(shown->languagePicker(), QStringLiteral("autodetect"));
    EXPECT_EQ(row->inputLanguageCode(), std::nullopt);
    EXPECT_TRUE(newLog().contains(QStringLiteral("using autodetect")));

    // A code out of the stored list shows as an extra item; one of neither list shows nothing.
    row->setInputLanguageCode(QStringLiteral("fr"));
    save();
    settle();
    EXPECT_EQ(shown->languagePicker()->currentData().toString(), QStringLiteral("fr"));
    EXPECT_EQ(shown->languagePicker()->currentText(), language(QStringLiteral("fr")).displayName());
    row->setInputLanguageCode(QStringLiteral("xx"));
    save();
    settle();
    EXPECT_EQ(shown->languagePicker()->currentIndex(), -1);
}

TEST_F(UserShortcutViewTest, ActionChangesClearTheAIAttributesOnlyForNonAIActions)
{
    struct Case {
        ShortcutAction to;
        bool keeps;
    };
    for (const Case c :
         {Case{ShortcutAction::copyTextAndAskAI, true}, Case{ShortcutAction::recordAndTranscribe, false}}) {
        SCOPED_TRACE(rawValue(c.to).toStdString());
        const auto row = addRow(QStringLiteral("recordAndProcessWithAI"), QStringLiteral("F6"));
        row->setIntelligenceActionItemIdString(itemId(HardCodedItem::useAsIs));
        row->setIntelligenceActionCompletionType(QStringLiteral("dialog"));
        row->setUuid(std::nullopt);
        save();
        auto shown = view(row);
        pick(shown->actionPicker(), rawValue(c.to));
        EXPECT_EQ(row->shortcutActionRawValue(), rawValue(c.to));
        EXPECT_TRUE(row->uuid().has_value());
        EXPECT_FALSE(row->hasChanges());
        EXPECT_EQ(row->intelligenceActionCategoryRawValue().has_value(), c.keeps);
        EXPECT_EQ(row->intelligenceActionItemIdString().has_value(), c.keeps);
        EXPECT_EQ(row->intelligenceActionCompletionType().has_value(), c.keeps);
        EXPECT_EQ(shown->aiLine()->isVisible(), c.keeps);
    }
    EXPECT_TRUE(
        newLog().contains(QStringLiteral("setShortcutAction() - UserShortcut had nil UUID, assigned new UUID")));
}

TEST_F(UserShortcutViewTest, HoldIsStoredAndTheLastRowCannotBeDeleted)
{
    const auto first = addRow(QStringLiteral("recordAndTranscribe"), QStringLiteral("F7"), 98, -1, 0);
    const auto last = addRow(QStringLiteral("recordAndTranscribe"), QString(), -1, -1, 1);
    m_keyboard->updateKeysSetFromUserShortcuts();
    ASSERT_TRUE(m_keyboard->keysSet() && m_keyboard->keysSet()->count(98));
    auto firstView = view(first);
    auto lastView = view(last);
    firstView->setIsLast(false);
    lastView->setIsLast(true);
    EXPECT_TRUE(firstView->trashButton()->isEnabled());
    EXPECT_FALSE(lastView->trashButton()->isEnabled());

    firstView->holdToggle()->click();
    settle();
    EXPECT_FALSE(first->hold());
    EXPECT_FALSE(first->hasChanges());

    firstView->trashButton()->click();
    settle();
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows().front(), last);
    EXPECT_FALSE(m_keyboard->keysSet() && m_keyboard->keysSet()->count(98)) << "the single-key set is rebuilt";
}

TEST_F(UserShortcutViewTest, AIPickersWriteAndClearAsTheCategoryChanges)
{
    const QString dialogId = itemId(HardCodedItem::showActionsDialog);
    const auto row = addRow(QStringLiteral("recordAndProcessWithAI"), QStringLiteral("F8"));
    row->setIntelligenceActionItemIdString(dialogId);
    save();
    auto shown = view(row);
    EXPECT_EQ(shown->categoryPicker()->currentData().toString(), QStringLiteral("action"));
    EXPECT_EQ(shown->itemPicker()->currentData().toString(), dialogId);
    EXPECT_EQ(shown->itemPicker()->currentText(), title(HardCodedItem::showActionsDialog));
    EXPECT_EQ(shown->completionTypePicker()->currentData().toString(), QStringLiteral("paste"));
    EXPECT_FALSE(shown->completionTypePicker()->isEnabled()) << "the dialog item decides where the result goes";

    // Another item: ids are the item data, the completion type opens up.
    const int other = shown->itemPicker()->count() - 1;
    const QString otherId = shown->itemPicker()->itemData(other).toString();
    ASSERT_NE(otherId, dialogId);
    pick(shown->itemPicker(), otherId);
    EXPECT_EQ(row->intelligenceActionItemIdString(), otherId);
    EXPECT_TRUE(shown->completionTypePicker()->isEnabled());
    pick(shown->completionTypePicker(), QStringLiteral("dialog"));
    EXPECT_EQ(row->intelligenceActionCompletionType(), QStringLiteral("dialog"));

    // The same category again clears nothing.
    pick(shown->categoryPicker(), QStringLiteral("action"));
    EXPECT_EQ(row->intelligenceActionItemIdString(), otherId);
    EXPECT_EQ(row->intelligenceActionCompletionType(), QStringLiteral("dialog"));

    // A new category clears item and completion; drawing then gives the row English.
    pick(shown->categoryPicker(), QStringLiteral("translation"));
    settle();
    EXPECT_EQ(row->intelligenceActionCategoryRawValue(), QStringLiteral("translation"));
    EXPECT_EQ(row->intelligenceActionItemIdString(), QStringLiteral("en"));
    EXPECT_EQ(row->intelligenceActionCompletionType(), std::nullopt);
    EXPECT_FALSE(row->hasChanges());
    EXPECT_EQ(shown->itemPicker()->currentData().toString(), QStringLiteral("en"));
    pick(shown->itemPicker(), QStringLiteral("de"));
    EXPECT_EQ(row->intelligenceActionItemIdString(), QStringLiteral("de"));
}

TEST_F(UserShortcutViewTest, NoneCategoryIsRewrittenToActionAndStored)
{
    const auto row = addRow(QStringLiteral("copyTextAndAskAI"), QStringLiteral("F9"));
    row->setIntelligenceActionCategoryRawValue(QStringLiteral("none"));
    row->setIntelligenceActionItemIdString(itemId(HardCodedItem::showActionsDialog));
    save();
    auto shown = view(row);
    settle();
    EXPECT_EQ(row->intelligenceActionCategoryRawValue(), QStringLiteral("action"));
    EXPECT_FALSE(row->hasChanges());
    EXPECT_EQ(shown->categoryPicker()->currentData().toString(), QStringLiteral("action"));
}

TEST_F(UserShortcutViewTest, UnresolvedItemIsKeptUntilTheAIListsHaveLoaded)
{
    const QString missing = QStringLiteral("0123456789abcdef0123456789abcdef");
    const auto row = addRow(QStringLiteral("recordAndProcessWithAI"), QStringLiteral("F10"));
    row->setIntelligenceActionItemIdString(missing);
    save();
    m_aiListsLoaded = false;
    auto shown = view(row);
    settle();
    EXPECT_EQ(row->intelligenceActionItemIdString(), missing) << "kept while the lists are not there";
    EXPECT_EQ(shown->itemPicker()->currentData().toString(), missing);
    EXPECT_EQ(shown->itemPicker()->currentText(), QStringLiteral("Unavailable item"));

    m_aiListsLoaded = true;
    shown->refresh();
    settle();
    EXPECT_EQ(row->intelligenceActionItemIdString(), itemId(HardCodedItem::showActionsDialog));
    EXPECT_FALSE(row->hasChanges());
    EXPECT_EQ(shown->itemPicker()->currentData().toString(), itemId(HardCodedItem::showActionsDialog));
}

TEST(UserShortcutEditsTest, DebugTextOfAnOptionalValue)
{
    EXPECT_EQ(UserShortcutEdits::debugText(std::nullopt), QStringLiteral("nil"));
    EXPECT_EQ(UserShortcutEdits::debugText(QStringLiteral("fr")), QStringLiteral("Optional(\"fr\")"));
}

} // namespace
