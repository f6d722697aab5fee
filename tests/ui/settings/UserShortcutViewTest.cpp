/*
 * Tests a settings row widget, UserShortcutView, against the real store that SettingsFixture sets
 * up. Each test adds a stored row and builds a view on it through environment() and one
 * ShortcutRecordingState shared by the fixture. It then drives the combo boxes as a user would
 * through pick() and runs settle(), so that queued saves and change notices land before the row
 * and the widgets are checked. Helpers read the Tab order from the focus chain and the
 * screen-reader order from QAccessible. A last plain test covers how UserShortcutEdits prints
 * optional values.
 */
#include "ui/settings/SettingsFixture.h"

#include "ai/HardCodedItem.h"
#include "core/store/UserShortcut.h"
#include "input/KeyShortcutRecorder.h"
#include "input/ShortcutRecordingState.h"
#include "ui/settings/UserShortcutEdits.h"
#include "ui/settings/UserShortcutView.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

class UserShortcutViewTest : public SettingsFixture {
protected:
    // The view is shown at once because the language picker and the AI line are only built when
    // first shown, so an unshown view would report them as null. The caller owns the view, and it
    // is destroyed when the returned pointer leaves scope, for example at the end of each loop
    // pass.
    std::unique_ptr<UserShortcutView> view(const std::shared_ptr<UserShortcut> &row)
    {
        auto shown = std::make_unique<UserShortcutView>(row, environment(), m_state);
        shown->show();
        return shown;
    }
    // Picks the item with this data as the user would.
    static void pick(QComboBox *combo, const QString &data)
    {
        // findData returns -1 when no item carries this data, and the assertion message prints the
        // missing data.
        const int index = combo->findData(data);
        ASSERT_GE(index, 0) << data.toStdString();
        combo->setCurrentIndex(index);
        // setCurrentIndex on its own does not emit activated, and activated is the signal for a
        // user's choice, so it is emitted by hand to reach the view's handler.
        emit combo->activated(index);
        // Without this, the save the handler queues would not yet have run when the caller checks
        // the row.
        settle();
    }

    // The language picker and the AI line are built when first shown: one never built is not shown.
    static bool isShown(const QWidget *widget) { return widget && widget->isVisible(); }
    // These widgets in the order the Tab key reaches them.
    static QList<QWidget *> tabOrder(const QList<QWidget *> &widgets)
    {
        // Expects a non-empty list, since front() is read without a check.
        QList<QWidget *> order;
        QWidget *const start = widgets.front();
        QWidget *widget = start;
        // The focus chain is circular, so the walk stops on coming back to the first widget.
        // Widgets not in the list, such as labels, are skipped, and the result holds only the
        // listed widgets in chain order.
        do {
            if (widgets.contains(widget))
                order.append(widget);
            widget = widget->nextInFocusChain();
        } while (widget != start);
        return order;
    }
    // The widgets a screen reader finds in this one, in its order.
    static QList<QObject *> readerOrder(QWidget *widget)
    {
        QList<QObject *> order;
        // A widget with no accessible interface yields a null node, and the loop then returns an
        // empty list.
        QAccessibleInterface *const node = QAccessible::queryAccessibleInterface(widget);
        // Only direct accessible children are read, so a container such as the AI line counts as
        // one entry.
        for (int i = 0; node && i < node->childCount(); ++i)
            order.append(node->child(i)->object());
        return order;
    }

    // One recording state shared by every view a test builds.
    ShortcutRecordingState m_state;
};

TEST_F(UserShortcutViewTest, EachActionShowsItsOwnControls)
{
    // Two stored languages, because a single one keeps the language picker hidden even for actions
    // that take a language.
    m_storage->setLocalizedTranslationLanguages({language(QStringLiteral("en")), language(QStringLiteral("de"))});
    struct Case {
        ShortcutAction action;
        bool language;
        bool hold;
        bool ai;
    };
    // Each row gives, for one action, whether its view shows the language picker, the Hold toggle
    // and the AI line.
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
        // Hold is stored as true on every row, so an unchecked toggle below shows that the view
        // ignores the stored value where Hold does not apply.
        row->setHold(true);
        auto shown = view(row);
        EXPECT_EQ(shown->actionPicker()->currentText(), emoji(c.action) + title(c.action));
        EXPECT_EQ(isShown(shown->languagePicker()), c.language);
        EXPECT_EQ(shown->holdView()->isVisible(), c.hold);
        // A hidden Hold still keeps its space, so the widgets after it do not shift when the
        // action changes.
        EXPECT_TRUE(shown->holdView()->sizePolicy().retainSizeWhenHidden());
        EXPECT_EQ(shown->holdToggle()->isChecked(), c.hold) << "a hidden Hold reads off whatever is stored";
        EXPECT_EQ(isShown(shown->aiLine()), c.ai);
    }
    // An action value the picker does not know falls back to its first item.
    EXPECT_EQ(view(addRow(QStringLiteral("noSuchAction")))->actionPicker()->currentIndex(), 0);
}

TEST_F(UserShortcutViewTest, OneStoredLanguageShowsNoLanguagePickerAndPicksStoreCodes)
{
    m_storage->setLocalizedTranslationLanguages({language(QStringLiteral("en"))});
    const auto row = addRow(QStringLiteral("recordAndTranscribe"), QStringLiteral("F5"));
    auto shown = view(row);
    EXPECT_FALSE(isShown(shown->languagePicker()));

    // The existing view picks up the store change after settle(), with no call on the view.
    m_storage->setLocalizedTranslationLanguages({language(QStringLiteral("en")), language(QStringLiteral("de"))});
    settle();
    ASSERT_TRUE(isShown(shown->languagePicker()));
    // A row with no input language shows the autodetect item.
    EXPECT_EQ(shown->languagePicker()->currentData().toString(), QStringLiteral("autodetect"));
    pick(shown->languagePicker(), QStringLiteral("de"));
    EXPECT_EQ(row->inputLanguageCode(), QStringLiteral("de"));
    // No pending changes after a pick means the view has already saved the row.
    EXPECT_FALSE(row->hasChanges()) << "saved";
    EXPECT_TRUE(newLog().contains(QStringLiteral("InputLanguageCodePicker.set{} - old=nil, new=de")));
    EXPECT_TRUE(newLog().contains(QStringLiteral("resolved current server title=")));
    pick(shown->languagePicker(), QStringLiteral("autodetect"));
    // Picking autodetect stores no code at all rather than the text autodetect.
    EXPECT_EQ(row->inputLanguageCode(), std::nullopt);
    EXPECT_TRUE(newLog().contains(QStringLiteral("using autodetect")));

    // A code out of the stored list shows as an extra item; one of neither list shows nothing.
    row->setInputLanguageCode(QStringLiteral("fr"));
    save();
    settle();
    // fr is not among the stored en and de, but it is in AppConstants::languages(), so it appears
    // as an extra item with its display name.
    EXPECT_EQ(shown->languagePicker()->currentData().toString(), QStringLiteral("fr"));
    EXPECT_EQ(shown->languagePicker()->currentText(), language(QStringLiteral("fr")).displayName());
    row->setInputLanguageCode(QStringLiteral("xx"));
    save();
    settle();
    // A code in neither list matches no item, so nothing is selected.
    EXPECT_EQ(shown->languagePicker()->currentIndex(), -1);
}

TEST_F(UserShortcutViewTest, LanguagePickerAndAILineAreBuiltWhenFirstShownInTheirPlaces)
{
    m_storage->setLocalizedTranslationLanguages({language(QStringLiteral("en"))});
    const auto row = addRow(QStringLiteral("recordAndTranscribe"), QStringLiteral("F5"));
    // Inside a window, with a widget built after the row, as the editor has.
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *shown = new UserShortcutView(row, environment(), m_state, &window);
    column->addWidget(shown);
    auto *after = new QPushButton(QStringLiteral("after"), &window);
    column->addWidget(after);
    window.show();
    settle();
    EXPECT_EQ(shown->languagePicker(), nullptr) << "one stored language: never shown, never built";
    EXPECT_EQ(shown->aiLine(), nullptr) << "not an AI action";

    // First shown: on the first line, between the action picker and the recorder.
    m_storage->setLocalizedTranslationLanguages({language(QStringLiteral("en")), language(QStringLiteral("de"))});
    settle();
    ASSERT_TRUE(isShown(shown->languagePicker()));
    const QRect action = shown->actionPicker()->geometry();
    const QRect picker = shown->languagePicker()->geometry();
    // The checks below place it between the action picker and the recorder, on their centre line,
    // at a fixed width of 150.
    EXPECT_LT(action.right(), picker.left());
    EXPECT_LT(picker.right(), shown->recorder()->geometry().left());
    EXPECT_EQ(picker.center().y(), action.center().y());
    EXPECT_EQ(picker.width(), 150);
    EXPECT_FALSE(shown->languagePicker()->toolTip().isEmpty());

    // The AI line, first shown: the row's second line.
    pick(shown->actionPicker(), QStringLiteral("recordAndProcessWithAI"));
    ASSERT_TRUE(isShown(shown->aiLine()));
    // It is hidden though already built.
    EXPECT_FALSE(isShown(shown->languagePicker())) << "the AI actions take no input language";
    EXPECT_GT(shown->aiLine()->geometry().top(), action.bottom());
    // A new AI action with no item stored shows the actions-dialog item.
    EXPECT_EQ(shown->itemPicker()->currentData().toString(), itemId(HardCodedItem::showActionsDialog));

    // Tab and a screen reader go through the row in its order, whatever was built first.
    const QList<QWidget *> tabbed{shown->actionPicker(), shown->languagePicker(),       shown->recorder(),
                                  shown->holdToggle(),   shown->trashButton(),          shown->categoryPicker(),
                                  shown->itemPicker(),   shown->completionTypePicker(), after};
    EXPECT_EQ(tabOrder(tabbed), tabbed);
    // The reader order starts with the drag handle, which Tab skips, and gives the Hold area and
    // the AI line as single nodes.
    const QList<QObject *> read{shown->dragHandle(), shown->actionPicker(), shown->languagePicker(), shown->recorder(),
                                shown->holdView(),   shown->trashButton(),  shown->aiLine()};
    EXPECT_EQ(readerOrder(shown), read);

    // Once built they stay, hidden while not needed.
    QComboBox *const builtPicker = shown->languagePicker();
    QWidget *const builtLine = shown->aiLine();
    pick(shown->actionPicker(), QStringLiteral("recordAndTranscribe"));
    EXPECT_EQ(shown->languagePicker(), builtPicker);
    EXPECT_EQ(shown->aiLine(), builtLine);
    EXPECT_TRUE(isShown(shown->languagePicker()));
    EXPECT_FALSE(isShown(shown->aiLine()));
}

TEST_F(UserShortcutViewTest, ItemPickerIsSizedByALengthAndBuildsItsListWhenOpened)
{
    const auto row = addRow(QStringLiteral("recordAndProcessWithAI"), QStringLiteral("F6"));
    row->setIntelligenceActionCategoryRawValue(QStringLiteral("translation"));
    row->setIntelligenceActionItemIdString(QStringLiteral("de"));
    save();
    auto shown = view(row);
    settle();
    ASSERT_TRUE(isShown(shown->aiLine()));
    QComboBox *const picker = shown->itemPicker();
    // More than twelve items, so the check below cannot pass just because the names are short.
    ASSERT_GT(picker->count(), 12) << "the languages";
    // The picker has no popup view before it is opened.
    EXPECT_TRUE(picker->findChildren<QAbstractItemView *>().isEmpty()) << "no popup list before it opens";

    // Qt's size for twelve characters and an icon, however long the names are.
    QComboBox byLength;
    byLength.setFont(picker->font());
    byLength.setMinimumContentsLength(12);
    byLength.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    for (int i = 0; i < picker->count(); ++i)
        byLength.addItem(picker->itemText(i));
    EXPECT_EQ(picker->sizeHint(), byLength.sizeHint());
    EXPECT_EQ(picker->minimumSizeHint(), byLength.minimumSizeHint());

    // Opening fills the popup list with every item, and closing it leaves the size and the stored
    // selection as they were.
    picker->showPopup();
    ASSERT_TRUE(picker->view()->isVisible());
    EXPECT_EQ(picker->view()->model()->rowCount(), picker->count());
    picker->hidePopup();
    EXPECT_EQ(picker->sizeHint(), byLength.sizeHint()) << "unchanged once opened";
    EXPECT_EQ(picker->minimumSizeHint(), byLength.minimumSizeHint());
    EXPECT_EQ(picker->currentData().toString(), QStringLiteral("de"));
}

TEST_F(UserShortcutViewTest, ActionChangesClearTheAIAttributesOnlyForNonAIActions)
{
    struct Case {
        ShortcutAction to;
        bool keeps;
    };
    // copyTextAndAskAI is another AI action, and recordAndTranscribe is not.
    for (const Case c :
         {Case{ShortcutAction::copyTextAndAskAI, true}, Case{ShortcutAction::recordAndTranscribe, false}}) {
        SCOPED_TRACE(rawValue(c.to).toStdString());
        const auto row = addRow(QStringLiteral("recordAndProcessWithAI"), QStringLiteral("F6"));
        row->setIntelligenceActionItemIdString(itemId(HardCodedItem::useAsIs));
        row->setIntelligenceActionCompletionType(QStringLiteral("dialog"));
        // A row without a UUID checks that changing the action assigns one, as the log line after
        // the loop confirms.
        row->setUuid(std::nullopt);
        save();
        auto shown = view(row);
        pick(shown->actionPicker(), rawValue(c.to));
        EXPECT_EQ(row->shortcutActionRawValue(), rawValue(c.to));
        EXPECT_TRUE(row->uuid().has_value());
        EXPECT_FALSE(row->hasChanges());
        // The category is never set in this test, yet for an AI target it is expected to be
        // present. For a non-AI target, all three AI fields are cleared.
        EXPECT_EQ(row->intelligenceActionCategoryRawValue().has_value(), c.keeps);
        EXPECT_EQ(row->intelligenceActionItemIdString().has_value(), c.keeps);
        EXPECT_EQ(row->intelligenceActionCompletionType().has_value(), c.keeps);
        EXPECT_EQ(isShown(shown->aiLine()), c.keeps);
    }
    EXPECT_TRUE(
        newLog().contains(QStringLiteral("setShortcutAction() - UserShortcut had nil UUID, assigned new UUID")));
}

TEST_F(UserShortcutViewTest, HoldIsStoredAndTheLastRowCannotBeDeleted)
{
    // 98 is the key this test then looks for in the keyboard manager's key set.
    const auto first = addRow(QStringLiteral("recordAndTranscribe"), QStringLiteral("F7"), 98, -1, 0);
    const auto last = addRow(QStringLiteral("recordAndTranscribe"), QString(), -1, -1, 1);
    m_keyboard->updateKeysSetFromUserShortcuts();
    ASSERT_TRUE(m_keyboard->keysSet() && m_keyboard->keysSet()->count(98));
    auto firstView = view(first);
    auto lastView = view(last);
    // Only the view marked last has its trash button disabled.
    firstView->setIsLast(false);
    lastView->setIsLast(true);
    EXPECT_TRUE(firstView->trashButton()->isEnabled());
    EXPECT_FALSE(lastView->trashButton()->isEnabled());

    // One click leaves Hold false and saved.
    firstView->holdToggle()->click();
    settle();
    EXPECT_FALSE(first->hold());
    EXPECT_FALSE(first->hasChanges());

    firstView->trashButton()->click();
    settle();
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows().front(), last);
    // After the delete, the key set no longer holds key 98.
    EXPECT_FALSE(m_keyboard->keysSet() && m_keyboard->keysSet()->count(98)) << "the single-key set is rebuilt";
}

TEST_F(UserShortcutViewTest, AIPickersWriteAndClearAsTheCategoryChanges)
{
    const QString dialogId = itemId(HardCodedItem::showActionsDialog);
    const auto row = addRow(QStringLiteral("recordAndProcessWithAI"), QStringLiteral("F8"));
    row->setIntelligenceActionItemIdString(dialogId);
    save();
    auto shown = view(row);
    ASSERT_TRUE(isShown(shown->aiLine()));
    // Only the item is stored, yet the view shows the action category.
    EXPECT_EQ(shown->categoryPicker()->currentData().toString(), QStringLiteral("action"));
    EXPECT_EQ(shown->itemPicker()->currentData().toString(), dialogId);
    EXPECT_EQ(shown->itemPicker()->currentText(), title(HardCodedItem::showActionsDialog));
    EXPECT_EQ(shown->completionTypePicker()->currentData().toString(), QStringLiteral("paste"));
    // A disabled completion picker still shows paste.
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
    // std::nullopt here means the completion type is cleared.
    EXPECT_EQ(row->intelligenceActionCompletionType(), std::nullopt);
    EXPECT_FALSE(row->hasChanges());
    EXPECT_EQ(shown->itemPicker()->currentData().toString(), QStringLiteral("en"));
    pick(shown->itemPicker(), QStringLiteral("de"));
    EXPECT_EQ(row->intelligenceActionItemIdString(), QStringLiteral("de"));
}

TEST_F(UserShortcutViewTest, NoneCategoryIsRewrittenToActionAndStored)
{
    const auto row = addRow(QStringLiteral("copyTextAndAskAI"), QStringLiteral("F9"));
    // A stored none category is replaced by action when the view is built, and the row is saved.
    row->setIntelligenceActionCategoryRawValue(QStringLiteral("none"));
    row->setIntelligenceActionItemIdString(itemId(HardCodedItem::showActionsDialog));
    save();
    auto shown = view(row);
    settle();
    EXPECT_EQ(row->intelligenceActionCategoryRawValue(), QStringLiteral("action"));
    EXPECT_FALSE(row->hasChanges());
    ASSERT_TRUE(isShown(shown->aiLine()));
    EXPECT_EQ(shown->categoryPicker()->currentData().toString(), QStringLiteral("action"));
}

TEST_F(UserShortcutViewTest, UnresolvedItemIsKeptUntilTheAIListsHaveLoaded)
{
    // An item id that matches nothing in the catalogue.
    const QString missing = QStringLiteral("0123456789abcdef0123456789abcdef");
    const auto row = addRow(QStringLiteral("recordAndProcessWithAI"), QStringLiteral("F10"));
    row->setIntelligenceActionItemIdString(missing);
    save();
    // environment() reads this flag through a lambda on each call, so changing it affects the view
    // already built.
    m_aiListsLoaded = false;
    auto shown = view(row);
    settle();
    EXPECT_EQ(row->intelligenceActionItemIdString(), missing) << "kept while the lists are not there";
    ASSERT_TRUE(isShown(shown->aiLine()));
    EXPECT_EQ(shown->itemPicker()->currentData().toString(), missing);
    // While the lists are not loaded, the unknown id stays stored and is shown under the
    // Unavailable item text.
    EXPECT_EQ(shown->itemPicker()->currentText(), QStringLiteral("Unavailable item"));

    m_aiListsLoaded = true;
    // Once the lists count as loaded, a refresh replaces the unresolved id with the actions-dialog
    // item and saves it.
    shown->refresh();
    settle();
    EXPECT_EQ(row->intelligenceActionItemIdString(), itemId(HardCodedItem::showActionsDialog));
    EXPECT_FALSE(row->hasChanges());
    EXPECT_EQ(shown->itemPicker()->currentData().toString(), itemId(HardCodedItem::showActionsDialog));
}

TEST(UserShortcutEditsTest, DebugTextOfAnOptionalValue)
{
    // This nil and Optional("...") form is the one the picker's log lines use, as in old=nil,
    // new=de.
    EXPECT_EQ(UserShortcutEdits::debugText(std::nullopt), QStringLiteral("nil"));
    EXPECT_EQ(UserShortcutEdits::debugText(QStringLiteral("fr")), QStringLiteral("Optional(\"fr\")"));
}

} // namespace
