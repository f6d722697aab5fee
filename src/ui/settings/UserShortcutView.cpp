/*
 * Shows and edits one UserShortcut as a rounded panel. Its first line holds a drag handle, the
 * action picker, the recorder, a Hold toggle and a trash button; a language picker and a second
 * line of AI pickers are built only when first needed. User choices reach UserShortcutEdits
 * through activated and clicked signals, and those edits write the row and save on the next turn.
 * refresh reads the row back into every control under signal blockers; it runs at construction and
 * whenever the context reports changed objects, the stored translation languages change, or the AI
 * catalogue's items change. A control the current action does not call for is hidden, not
 * destroyed.
 */
#include "ui/settings/UserShortcutView.h"

#include "ai/HardCodedItem.h"
#include "ai/IntelligenceViewModel.h"
#include "core/AppConstants.h"
#include "core/AppStorageStore.h"
#include "core/Localization.h"
#include "core/store/ManagedObjectContext.h"
#include "core/store/UserShortcut.h"
#include "input/KeyShortcutRecorder.h"
#include "input/UserShortcutQueries.h"
#include "ui/settings/UserShortcutEdits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>

namespace {

// Fixed widths in pixels for the pickers that do not stretch; the action and item pickers take the
// spare width instead.
constexpr int kLanguagePickerWidth = 150;
constexpr int kCategoryPickerWidth = 150;
constexpr int kCompletionTypePickerWidth = 125;
// Must match the tag setLanguage stores as no code; it is also what gets selected when the row has
// no code.
const QString kAutodetect = QStringLiteral("autodetect");

void selectData(QComboBox *combo, const QVariant &data)
{
    // A value that is not among the items makes findData return -1, which clears the selection
    // instead of keeping the old one.
    combo->setCurrentIndex(combo->findData(data));
}

QSizePolicy retainingSizePolicy(QSizePolicy policy)
{
    // Keeps a hidden widget's space reserved in its layout; used on the Hold view so the recorder
    // and trash button stay in place on rows without Hold.
    policy.setRetainSizeWhenHidden(true);
    return policy;
}

// Sized by a length, not by measuring every entry: the languages are named in their own scripts, and
// measuring them makes Qt look through every installed font for each script. Qt's own policy for that
// builds the popup list at once; this picker gives the same size and sets the policy when the popup opens.
class LengthSizedComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

    // Until the popup has opened once, the hint comes from lengthSizeHint; after that the policy
    // is set and Qt's own hint applies.
    QSize sizeHint() const override { return sizedByPolicy() ? QComboBox::sizeHint() : lengthSizeHint(); }
    QSize minimumSizeHint() const override { return sizedByPolicy() ? QComboBox::minimumSizeHint() : lengthSizeHint(); }
    void showPopup() override
    {
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        QComboBox::showPopup();
    }

private:
    bool sizedByPolicy() const { return sizeAdjustPolicy() == QComboBox::AdjustToMinimumContentsLengthWithIcon; }
    // What AdjustToMinimumContentsLengthWithIcon gives: the length in 'X's plus room for an icon.
    QSize lengthSizeHint() const
    {
        const QFontMetrics metrics = fontMetrics();
        const QSize icon = iconSize();
        // Example: with a font 15 px high, a minimum length of 12, an X 8 px wide and a 16 px
        // icon, the contents are 12*8+16+4 = 116 wide and max(15+2, 16+2) = 18 high, before the
        // style adds its frame and arrow.
        const int height = std::max(qCeil(QFontMetricsF(metrics).height()), 14) + 2;
        const QSize contents(minimumContentsLength() * metrics.horizontalAdvance(u'X') + icon.width() + 4,
                             std::max(height, icon.height() + 2));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        return style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, this);
    }
};

} // namespace

UserShortcutView::UserShortcutView(std::shared_ptr<UserShortcut> shortcut, const ShortcutEditorEnvironment &environment,
                                   ShortcutRecordingState &recordingState, QWidget *parent)
    : QWidget(parent), m_shortcut(std::move(shortcut)), m_environment(environment), m_recordingState(recordingState)
{
    setObjectName(QStringLiteral("user-shortcut-view"));
    // The column must exist before buildFirstLine, which reaches it through layout() and a cast.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(3, 3, 3, 6);
    column->setSpacing(4);
    buildFirstLine();

    // Each source of change redraws the whole row. The catalogue is connected only when one was
    // given.
    connect(&m_environment.viewContext, &ManagedObjectContext::objectsDidChange, this, &UserShortcutView::refresh);
    connect(&m_environment.appStorageStore, &AppStorageStore::localizedTranslationLanguagesChanged, this,
            &UserShortcutView::refresh);
    if (m_environment.intelligenceViewModel)
        connect(m_environment.intelligenceViewModel, &IntelligenceViewModel::itemsChanged, this,
                &UserShortcutView::refresh);
    // Fills the controls from the stored row before the widget is first shown.
    refresh();
}

UserShortcutView::~UserShortcutView() = default;

void UserShortcutView::buildFirstLine()
{
    auto *line = new QHBoxLayout();
    line->setContentsMargins(0, 0, 0, 0);
    static_cast<QVBoxLayout *>(layout())->addLayout(line);
    m_firstLine = line;

    m_dragHandle = new QLabel(QStringLiteral(u"\u2630"), this);
    m_dragHandle->setObjectName(QStringLiteral("drag-handle"));
    m_dragHandle->setCursor(Qt::OpenHandCursor);
    m_dragHandle->setToolTip(localized("Drag to reorder"));
    line->addWidget(m_dragHandle);

    m_actionPicker = new QComboBox(this);
    m_actionPicker->setObjectName(QStringLiteral("action-picker"));
    // Actions are listed in the order of their raw-value table, with the raw string as item data,
    // so refresh and the handler can map either way.
    for (const auto &[action, raw] : RawValues<ShortcutAction>::table)
        m_actionPicker->addItem(emoji(action) + title(action), raw.toString());
    m_actionPicker->setToolTip(localized("Choose what this shortcut should do."));
    m_actionPicker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // activated fires only on a user's choice, so refresh's setCurrentIndex never writes back; a
    // raw string that no longer parses is ignored.
    connect(m_actionPicker, &QComboBox::activated, this, [this](int index) {
        const auto action = fromRawValue<ShortcutAction>(m_actionPicker->itemData(index).toString());
        if (action)
            UserShortcutEdits::setShortcutAction(m_shortcut, *action, m_environment.viewContext,
                                                 m_environment.keyboardShortcutManager);
    });
    line->addWidget(m_actionPicker, 1);

    line->addStretch(0);

    m_recorder = new KeyShortcutRecorder(m_shortcut, m_environment.viewContext, m_environment.eventTapManager,
                                         m_environment.keyboardShortcutManager, m_environment.mouseShortcutManager,
                                         m_recordingState, this);
    m_recorder->setObjectName(QStringLiteral("shortcut-recorder"));
    line->addWidget(m_recorder);

    m_holdView = new QWidget(this);
    m_holdView->setObjectName(QStringLiteral("hold-view"));
    auto *holdColumn = new QVBoxLayout(m_holdView);
    holdColumn->setContentsMargins(0, 0, 0, 0);
    holdColumn->setSpacing(1);
    m_holdToggle = new QCheckBox(m_holdView);
    auto *holdLabel = new QLabel(localized("Hold"), m_holdView);
    QFont small = holdLabel->font();
    // The Hold caption is 85 percent of the label's point size, e.g. 13 pt becomes 11.05 pt.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    holdLabel->setFont(small);
    holdColumn->addWidget(m_holdToggle, 0, Qt::AlignHCenter);
    holdColumn->addWidget(holdLabel, 0, Qt::AlignHCenter);
    m_holdView->setToolTip(
        localized("Choose whether to hold the key during operation, or tap for start, then tap for stop."));
    m_holdView->setSizePolicy(retainingSizePolicy(m_holdView->sizePolicy()));
    // clicked carries the new state and comes only from the user, not from refreshHold's
    // setChecked.
    connect(m_holdToggle, &QCheckBox::clicked, this,
            [this](bool checked) { UserShortcutEdits::setHold(m_shortcut, checked, m_environment.viewContext); });
    line->addWidget(m_holdView);

    m_trash = new QToolButton(this);
    m_trash->setObjectName(QStringLiteral("trash-button"));
    m_trash->setAutoRaise(true);
    m_trash->setIcon(QIcon::fromTheme(QStringLiteral("user-trash")));
    // A theme without a trash icon gets a wastebasket glyph as text instead.
    if (m_trash->icon().isNull())
        m_trash->setText(QStringLiteral(u"\U0001F5D1"));
    m_trash->setToolTip(localized("Remove this shortcut", "Help text for a button that removes a shortcut."));
    connect(m_trash, &QToolButton::clicked, this, [this] {
        UserShortcutEdits::deleteShortcut(m_shortcut, m_environment.viewContext, m_environment.keyboardShortcutManager);
    });
    line->addWidget(m_trash);
}

// Most rows never show the language picker or the AI line: they are built the first time they show.
void UserShortcutView::buildLanguagePicker()
{
    m_languagePicker = new QComboBox(this);
    m_languagePicker->setObjectName(QStringLiteral("language-picker"));
    m_languagePicker->setFixedWidth(kLanguagePickerWidth);
    m_languagePicker->setToolTip(
        localized("Select the language you will speak for more accurate recognition, or use autodetect."));
    connect(m_languagePicker, &QComboBox::activated, this, [this](int index) {
        UserShortcutEdits::setLanguage(m_shortcut, m_languagePicker->itemData(index).toString(),
                                       m_environment.viewContext, m_environment.keyboardShortcutManager,
                                       m_environment.appStorageStore);
    });
    // Placed right after the action picker, whatever the line holds by then.
    m_firstLine->insertWidget(m_firstLine->indexOf(m_actionPicker) + 1, m_languagePicker);
    // Readers and the Tab key go through the row in its order, not in the order it was built.
    m_languagePicker->stackUnder(m_recorder);
    setTabOrder(m_actionPicker, m_languagePicker);
}

void UserShortcutView::buildAILine()
{
    m_aiLine = new QWidget(this);
    m_aiLine->setObjectName(QStringLiteral("ai-line"));
    auto *line = new QHBoxLayout(m_aiLine);
    line->setContentsMargins(0, 0, 0, 0);

    m_categoryPicker = new QComboBox(m_aiLine);
    m_categoryPicker->setObjectName(QStringLiteral("category-picker"));
    m_categoryPicker->setFixedWidth(kCategoryPickerWidth);
    // Only action and translation are offered; a row whose category is none shows no selection.
    for (const IntelligenceActionCategory category :
         {IntelligenceActionCategory::action, IntelligenceActionCategory::translation})
        m_categoryPicker->addItem(title(category), rawValue(category));
    m_categoryPicker->setToolTip(localized("Pick a category of AI actions, such as general actions or translations."));
    connect(m_categoryPicker, &QComboBox::activated, this, [this](int index) {
        const auto category = fromRawValue<IntelligenceActionCategory>(m_categoryPicker->itemData(index).toString());
        if (category)
            UserShortcutEdits::setIntelligenceActionCategory(m_shortcut, *category, m_environment.viewContext,
                                                             m_environment.keyboardShortcutManager);
    });
    line->addWidget(m_categoryPicker);

    m_itemPicker = new LengthSizedComboBox(m_aiLine);
    m_itemPicker->setObjectName(QStringLiteral("item-picker"));
    m_itemPicker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Twelve characters is the width lengthSizeHint reserves for the item picker without measuring
    // any entry.
    m_itemPicker->setMinimumContentsLength(12);
    m_itemPicker->setToolTip(localized("Choose the specific action or translation language for this shortcut."));
    connect(m_itemPicker, &QComboBox::activated, this, [this](int index) {
        const QString id = m_itemPicker->itemData(index).toString();
        // Empty item data is written as no item, not as an empty id.
        UserShortcutEdits::setItemForShortcut(m_shortcut, id.isEmpty() ? std::nullopt : std::optional<QString>(id),
                                              m_environment.viewContext, m_environment.keyboardShortcutManager);
    });
    line->addWidget(m_itemPicker, 1);

    m_completionTypePicker = new QComboBox(m_aiLine);
    m_completionTypePicker->setObjectName(QStringLiteral("completion-type-picker"));
    m_completionTypePicker->setFixedWidth(kCompletionTypePickerWidth);
    for (const IntelligenceActionCompletionType type :
         {IntelligenceActionCompletionType::paste, IntelligenceActionCompletionType::dialog})
        m_completionTypePicker->addItem(title(type), rawValue(type));
    m_completionTypePicker->setToolTip(
        localized("Select how the AI should complete or format the result, e.g. full answer or short reply."));
    connect(m_completionTypePicker, &QComboBox::activated, this, [this](int index) {
        const auto type =
            fromRawValue<IntelligenceActionCompletionType>(m_completionTypePicker->itemData(index).toString());
        if (type)
            UserShortcutEdits::setCompletionType(m_shortcut, *type, m_environment.viewContext,
                                                 m_environment.keyboardShortcutManager);
    });
    line->addWidget(m_completionTypePicker);

    static_cast<QVBoxLayout *>(layout())->addWidget(m_aiLine);
    // The AI pickers follow the trash button in tab order, left to right.
    setTabOrder(m_trash, m_categoryPicker);
    setTabOrder(m_categoryPicker, m_itemPicker);
    setTabOrder(m_itemPicker, m_completionTypePicker);
}

void UserShortcutView::setIsLast(bool isLast)
{
    // The last remaining row cannot be deleted; refresh applies the same state again on each pass.
    m_isLast = isLast;
    m_trash->setEnabled(!isLast);
}

void UserShortcutView::refresh()
{
    // A deleted row leaves the editor; until then it shows what it had. Drawing may write the row
    // (its default AI item), which comes back here.
    if (m_shortcut->isDeleted() || m_refreshing)
        return;
    // The flag spans the whole pass, so a change signal raised by a write inside it, such as the
    // default item from assignDefaultItem, returns at once instead of nesting.
    m_refreshing = true;
    refreshActionPicker();
    refreshLanguagePicker();
    refreshHold();
    refreshAILine();
    m_trash->setEnabled(!m_isLast);
    m_refreshing = false;
}

void UserShortcutView::refreshActionPicker()
{
    const QSignalBlocker blocker(m_actionPicker);
    // A missing or unknown action raw value shows the table's first entry rather than an empty
    // picker; nothing is written.
    const int index = m_actionPicker->findData(m_shortcut->shortcutActionRawValue().value_or(QString()));
    m_actionPicker->setCurrentIndex(index < 0 ? 0 : index);
}

void UserShortcutView::refreshLanguagePicker()
{
    const QList<LocalizedLanguage> stored = m_environment.appStorageStore.localizedTranslationLanguages();
    // Shown only for actions that offer a language and when at least two languages are stored.
    const bool shown =
        UserShortcutEdits::offersInputLanguage(m_shortcut->shortcutActionRawValue()) && stored.size() > 1;
    if (!shown) {
        if (m_languagePicker)
            m_languagePicker->hide();
        return;
    }
    if (!m_languagePicker)
        buildLanguagePicker();
    m_languagePicker->show();
    const QSignalBlocker blocker(m_languagePicker);
    // Rebuilt from scratch on every pass, so the list always follows the stored languages.
    m_languagePicker->clear();
    m_languagePicker->addItem(localized("Autodetect language"), kAutodetect);
    const auto code = m_shortcut->inputLanguageCode();
    // A code set on the row but not found among the stored languages (the probe carries only the
    // code) is added greyed from the built-in list. Example: stored en and de with row code fr
    // gives Autodetect, fr's name in grey, en, de, with fr selected; a code the built-in list
    // lacks gets no item, and the picker shows no selection.
    if (code && !stored.contains(LocalizedLanguage{*code, {}, {}, {}})) {
        for (const LocalizedLanguage &language : AppConstants::languages()) {
            if (language.code != *code || language.code.isEmpty())
                continue;
            m_languagePicker->addItem(language.displayName(), language.code);
            m_languagePicker->setItemData(m_languagePicker->count() - 1, palette().color(QPalette::PlaceholderText),
                                          Qt::ForegroundRole);
            break;
        }
    }
    for (const LocalizedLanguage &language : stored)
        m_languagePicker->addItem(language.displayName(), language.code);
    selectData(m_languagePicker, code ? *code : kAutodetect);
}

void UserShortcutView::refreshHold()
{
    const bool offered = UserShortcutEdits::offersHold(m_shortcut->shortcutActionRawValue());
    const QSignalBlocker blocker(m_holdToggle);
    // A stored Hold stays unticked while the action does not offer it; the stored value is not
    // changed here.
    m_holdToggle->setChecked(offered && m_shortcut->hold());
    m_holdView->setEnabled(offered);
    m_holdView->setVisible(offered);
}

void UserShortcutView::refreshAILine()
{
    const bool shown = UserShortcutEdits::isAIAction(m_shortcut->shortcutActionRawValue());
    if (!shown) {
        if (m_aiLine)
            m_aiLine->hide();
        return;
    }
    if (!m_aiLine)
        buildAILine();
    m_aiLine->show();
    {
        const QSignalBlocker blocker(m_categoryPicker);
        const auto raw = m_shortcut->intelligenceActionCategoryRawValue();
        const auto category = raw ? fromRawValue<IntelligenceActionCategory>(*raw) : std::nullopt;
        if (category == IntelligenceActionCategory::none)
            m_categoryPicker->setCurrentIndex(-1);
        else
            selectData(m_categoryPicker, rawValue(category.value_or(IntelligenceActionCategory::action)));
    }
    refreshItemPicker();
    {
        const QSignalBlocker blocker(m_completionTypePicker);
        // Any completion type other than dialog, including none, shows as paste.
        const bool dialog =
            m_shortcut->intelligenceActionCompletionType() == rawValue(IntelligenceActionCompletionType::dialog);
        selectData(m_completionTypePicker, rawValue(dialog ? IntelligenceActionCompletionType::dialog
                                                           : IntelligenceActionCompletionType::paste));
        // The completion type cannot be changed while the item is the actions dialog.
        m_completionTypePicker->setEnabled(m_shortcut->intelligenceActionItemIdString() !=
                                           itemId(HardCodedItem::showActionsDialog));
    }
}

void UserShortcutView::refreshItemPicker()
{
    const QSignalBlocker blocker(m_itemPicker);
    // Rebuilt on every pass from the category's source; an action row with no catalogue starts
    // with an empty list.
    m_itemPicker->clear();
    IntelligenceViewModel *catalogue = m_environment.intelligenceViewModel;
    const auto category = m_shortcut->intelligenceActionCategoryRawValue();
    const bool isAction = category == rawValue(IntelligenceActionCategory::action);
    const bool isTranslation = category == rawValue(IntelligenceActionCategory::translation);
    const QString dialogId = itemId(HardCodedItem::showActionsDialog);

    if (isAction) {
        if (catalogue) {
            for (const IntelligenceViewModel::OrderedItem &entry : catalogue->orderedActionsTranslationsPickerItems()) {
                if (!entry.item)
                    continue;
                const QString itemTitle = catalogue->getTitleForItem(*entry.item);
                // Items of the dialog, built-in and post-process rows keep their bare title; the
                // rest are prefixed with their row's title, e.g. "Row: Item".
                const bool plain = *entry.item == dialogId || entry.row == IntelligenceRow::builtIn ||
                                   entry.row == IntelligenceRow::postProcess;
                m_itemPicker->addItem(plain ? itemTitle : title(entry.row) + QStringLiteral(": ") + itemTitle,
                                      *entry.item);
            }
        }
    } else {
        // Any other category, including none or a missing one, lists the sorted languages that
        // have a non-empty code.
        for (const LocalizedLanguage &language : AppConstants::languagesSorted()) {
            if (!language.code.isEmpty())
                m_itemPicker->addItem(language.displayName(), language.code);
        }
        // Rows of older builds are stored as actions shortly after.
        if (!isTranslation)
            UserShortcutQueries::titleForAIItem(m_shortcut);
    }

    const auto id = m_shortcut->intelligenceActionItemIdString();
    QString resolved;
    // Translation ids resolve only against the built-in languages, and the last match wins because
    // the loop does not stop. Any other id asks the catalogue, so with no catalogue nothing
    // resolves.
    if (id && isTranslation) {
        for (const LocalizedLanguage &language : AppConstants::languages()) {
            if (language.code == *id && !language.code.isEmpty())
                resolved = language.displayName();
        }
    } else if (id && catalogue) {
        resolved = catalogue->getTitleForItem(*id);
    }

    if (!resolved.isEmpty()) {
        // A resolved id missing from the list, e.g. an item outside the ordered picker items, is
        // appended so it can be selected.
        if (m_itemPicker->findData(*id) < 0)
            m_itemPicker->addItem(resolved, *id);
        selectData(m_itemPicker, *id);
        return;
    }
    // Until the AI lists have arrived an item may not resolve yet: it is kept, shown as unavailable.
    if (id && !id->isEmpty() && isAction && !m_environment.aiListsAreLoaded()) {
        m_itemPicker->addItem(localized("Unavailable item"), *id);
        selectData(m_itemPicker, *id);
        return;
    }
    // Nothing resolved and nothing kept, so the row's default is written now and saved on the next
    // turn.
    const QString assigned = UserShortcutEdits::assignDefaultItem(m_shortcut, m_environment.viewContext,
                                                                  m_environment.keyboardShortcutManager);
    // With no catalogue the action list is empty, so the dialog item is put at the top to make the
    // default selectable.
    if (m_itemPicker->findData(assigned) < 0 && isAction)
        m_itemPicker->insertItem(0, title(HardCodedItem::showActionsDialog), assigned);
    selectData(m_itemPicker, assigned);
}

void UserShortcutView::paintEvent(QPaintEvent *event)
{
    // The base paint runs first; the panel is then drawn over it.
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Inset by half a pixel so the thin outline stays inside the widget, with 8 px corners.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QColor fill = palette().color(QPalette::PlaceholderText);
    // The fill is the placeholder colour at 10 percent opacity; the outline uses the same colour
    // at full strength, 0.33 px wide.
    fill.setAlphaF(0.1f);
    painter.fillPath(shape, fill);
    QPen outline(palette().color(QPalette::PlaceholderText), 0.33, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    outline.setMiterLimit(10);
    painter.strokePath(shape, outline);
}
