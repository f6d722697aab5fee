/*
 * Builds the AI results window's body: a plain-text editor seeded with the generated text, then
 * sections of item buttons, then a key-help footer. The buttons are rebuilt from the enum tables,
 * the catalogue's stored translation languages and its filtered presets whenever the catalogue
 * reports a change. Left click runs an item and closes; right click runs it into the editor. The
 * selected item id lives only in the defaults and is read back on every query, so
 * setSelectedItemId keeps borders and editor mode in step by calling updateSelectionBorders and
 * updateEditorState. Keys arrive through handleKeyEvent from the window, and editor clicks through
 * the event filter.
 */
#include "ui/ai/IntelligenceResultsView.h"

#include "ai/AIItemIds.h"
#include "ai/BuiltInPrompt.h"
#include "ai/HardCodedItem.h"
#include "ai/IntelligenceViewModel.h"
#include "ai/PostProcess.h"
#include "ai/ToneOfVoice.h"
#include "ui/ai/IntelligenceResultsActions.h"
#include "ui/ai/IntelligenceResultsKeys.h"
#include "ui/ai/IntelligenceResultsSelection.h"
#include "ui/main/LanguagePickerView.h"
#include "ui/main/RightClickableButton.h"

#include "core/AppConstants.h"
#include "core/Localization.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "core/store/IntelligencePreset.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Vertical gap in pixels between a section header and its row of buttons.
constexpr int kPresetVStackSpacing = 2;
// Dynamic property on each button holding the id that is compared against the stored selection.
constexpr const char *kItemIdProperty = "itemId";
// Dynamic property recording whether the button's style currently shows the border. It lets
// updateSelectionBorders skip unchanged buttons, and lets isShownSelected answer without parsing
// style sheets.
constexpr const char *kSelectedProperty = "selected";

void logInfo(const QString &message)
{
    LogManager::shared().log(LogLevel::info, message);
}

// Returns a rule for a 2-pixel, highlight-coloured, rounded border on the given widget type. When
// not selected it returns an empty string, so assigning it removes any earlier border.
QString borderStyle(const char *widget, bool selected)
{
    return selected ? QStringLiteral("%1 { border: 2px solid palette(highlight); border-radius: 6px; }").arg(widget)
                    : QString();
}

// The display name of the table's entry with the code; empty when the table has none.
QString translationTitle(const LocalizedLanguage &language)
{
    // The name comes from the table rather than the passed entry, so only the stored language's
    // code matters here.
    for (const LocalizedLanguage &entry : AppConstants::languages()) {
        if (entry.code == language.code)
            return entry.displayName();
    }
    return QString();
}

// The picker's initial entry: the last element of the application's language table.
LocalizedLanguage emptyPlaceholder()
{
    return AppConstants::languages().last();
}

// Creates a bare container with a margin-less horizontal layout. The layout is handed back through
// the reference parameter, so the caller can fill it and then pass the container on to addSection.
QWidget *horizontalRow(QHBoxLayout *&layout)
{
    auto *content = new QWidget;
    layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    return content;
}

} // namespace

// The order matters: the editor and the sections must exist before the catalogue signal is
// connected and before updateEditorState reads the editor and the stored selection.
IntelligenceResultsView::IntelligenceResultsView(const QString &generatedText, IntelligenceViewModel &catalogue,
                                                 IntelligenceResultsActions &actions, UserDefaults &defaults,
                                                 QWidget *parent)
    : QWidget(parent), m_catalogue(catalogue), m_actions(actions), m_defaults(defaults), m_generatedText(generatedText)
{
    setObjectName(QStringLiteral("intelligence-results-view"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setFocusPolicy(Qt::StrongFocus);

    auto *layout = new QVBoxLayout(this);
    m_editor = new QTextEdit;
    m_editor->setObjectName(QStringLiteral("intelligence-results-editor"));
    m_editor->setAcceptRichText(false);
    m_editor->setPlainText(generatedText);
    // Clears the undo history so Ctrl+Z cannot undo past the initial generated text into an empty
    // editor; only later edits and AI replacements are undoable.
    m_editor->document()->clearUndoRedoStacks();
    QFont editorFont = m_editor->font();
    // Scales the editor font by a quarter; for example, 10 pt becomes 12.5 pt.
    editorFont.setPointSizeF(editorFont.pointSizeF() * 1.25);
    m_editor->setFont(editorFont);
    // Clicks land on the viewport, so watching it lets eventFilter switch the editor into
    // tap-editing mode.
    m_editor->viewport()->installEventFilter(this);
    layout->addWidget(m_editor, 1);
    connect(m_editor, &QTextEdit::textChanged, this, [this] {
        const QString text = m_editor->toPlainText();
        // Skips notifications where the text equals the kept copy, so only real edits update
        // m_generatedText. Every run and paste uses m_generatedText instead of reading the editor.
        if (text == m_generatedText)
            return;
        m_generatedText = text;
        // Only the fact of a change is logged, never the content.
        logInfo(QStringLiteral("IntelligenceResultsView.generatedText: <privatized>"));
    });

    m_sections = new QWidget;
    layout->addWidget(m_sections);
    // buildSections fills m_sections; later rebuilds replace its contents without moving it within
    // the outer layout.
    buildSections();

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    auto *footer = new QHBoxLayout;
    // Each footer column stacks two help labels.
    const auto column = [](const QString &first, const QString &second) {
        auto *box = new QVBoxLayout;
        box->addWidget(new QLabel(first));
        box->addWidget(new QLabel(second));
        return box;
    };
    footer->addLayout(
        column(QStringLiteral("ESC -> Cancel"), QStringLiteral("Right mouse button -> Use AI without closing")));
    footer->addLayout(
        column(QStringLiteral("Ctrl+Enter -> Use as is"), QStringLiteral("Ctrl+Z -> Undo the last AI operation")));
    layout->addLayout(footer);

    // The rows change when presets or languages change elsewhere (or after the uuid repair below).
    connect(&m_catalogue, &IntelligenceViewModel::itemsChanged, this, &IntelligenceResultsView::buildSections,
            Qt::QueuedConnection);

    // Every appearance repairs presets without uuid and returns the application to idle.
    m_catalogue.checkAndFixMissingIntelligencePresetUUID(QStringLiteral("IntelligenceResultsView.onAppear"));
    m_actions.setupMenuWithMainMenu();
    // Runs after the sections exist. The widget is not visible yet, so the editor gets its border
    // and read-only state but no focus.
    updateEditorState();
}

QString IntelligenceResultsView::selectedItemId() const
{
    // There is no cached copy: each call reads the defaults, so every reader sees what
    // setSelectedItemId last stored.
    return m_defaults.stringValue(QString::fromLatin1(kSelectedItemIdKey));
}

void IntelligenceResultsView::setSelectedItemId(const QString &itemId)
{
    // An unchanged id returns early, skipping the log line and the restyling.
    if (itemId == selectedItemId())
        return;
    m_defaults.setValue(QString::fromLatin1(kSelectedItemIdKey), itemId);
    logInfo(QStringLiteral("IntelligenceResultsView.selectedItemId: ") + itemId);
    // Borders are updated first, then the editor state, because choosing or leaving the editor
    // item toggles editability.
    updateSelectionBorders();
    updateEditorState();
}

bool IntelligenceResultsView::isEditorActive() const
{
    // Active when the user clicked into the editor, or when the selection is the editor's
    // hard-coded item, as after a right-click run.
    return m_editorEnabledByTap || selectedItemId() == itemId(HardCodedItem::editor);
}

void IntelligenceResultsView::setEditorEnabledByTap(bool enabled)
{
    // An unchanged value skips the restyle and the refocus.
    if (enabled == m_editorEnabledByTap)
        return;
    m_editorEnabledByTap = enabled;
    updateEditorState();
}

void IntelligenceResultsView::updateEditorState()
{
    const bool active = isEditorActive();
    // Read-only rather than disabled, so a click into it still arrives.
    m_editor->setReadOnly(!active);
    // The active editor gets the highlight border; the inactive one drops the border but keeps the
    // corner radius.
    m_editor->setStyleSheet(active ? borderStyle("QTextEdit", true)
                                   : QStringLiteral("QTextEdit { border: 0; border-radius: 6px; }"));
    // Focus is requested only while the view is visible, which excludes the call made from the
    // constructor.
    if (active && isVisible())
        m_editor->setFocus(Qt::OtherFocusReason);
}

void IntelligenceResultsView::addSection(QVBoxLayout *layout, IntelligenceRow row, const QString &header,
                                         QWidget *items)
{
    auto *section = new QVBoxLayout;
    section->setSpacing(kPresetVStackSpacing);
    auto *label = new QLabel(header);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    section->addWidget(label);
    // The other section holds the single use-as-is button directly; every other row sits in a
    // scroll area.
    if (row == IntelligenceRow::other) {
        section->addWidget(items);
    } else {
        auto *scroll = new QScrollArea;
        // Each scroll area is named after its row's raw value, so it can be found by name.
        scroll->setObjectName(QStringLiteral("section-") + rawValue(row));
        scroll->setWidget(items);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // Both scroll bars are hidden and the height is pinned to the row's preferred height. A
        // row wider than the window therefore scrolls only through ensureWidgetVisible when the
        // selection moves.
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFixedHeight(items->sizeHint().height());
        section->addWidget(scroll);
    }
    layout->addLayout(section);
}

QAbstractButton *IntelligenceResultsView::addItemButton(IntelligenceRow row, QLayout *layout, const QString &title,
                                                        const QString &runId, const QString &selectionId)
{
    // Left click runs the item and closes; right click runs it into the editor and keeps the
    // window open. Both ids are captured by value because the button outlives this call.
    auto *button = new RightClickableButton(
        title, [this, runId, selectionId] { runItemAndClose(runId, selectionId); },
        [this, runId] { runItemWithoutClosing(runId); });
    // This selection id is what updateSelectionBorders compares. For a preset without a uuid it is
    // empty, so it never matches.
    button->setProperty(kItemIdProperty, selectionId);
    // No focus, so keyboard focus stays with the window's key handling or with the editor.
    button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(button);
    // Buttons are appended in layout order, which is the order itemButtons reports.
    m_itemButtons[row].append(button);
    return button;
}

void IntelligenceResultsView::buildSections()
{
    // Rebuilt in place: the buttons are drawn from the catalogue and the stored language list.
    m_itemButtons.clear();
    // The button lists are emptied before their widgets are destroyed below.
    m_removeLanguageButtons.clear();
    // Deleting the old layout first lets a new QVBoxLayout be installed on m_sections. The direct
    // child widgets, which own every old button and picker, are deleted next.
    delete m_sections->layout();
    for (QWidget *child : m_sections->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        delete child;
    auto *layout = new QVBoxLayout(m_sections);
    layout->setContentsMargins(0, 0, 0, 0);

    QHBoxLayout *row = nullptr;
    QWidget *items = horizontalRow(row);
    // Built-in prompts share the row evenly: each button expands and aligns its text left, so no
    // stretch follows them.
    for (const auto &entry : RawValues<BuiltInPrompt>::table) {
        // For enum items the run id and the selection id are the same item id.
        QAbstractButton *button = addItemButton(IntelligenceRow::builtIn, row, emoji(entry.first) + title(entry.first),
                                                itemId(entry.first), itemId(entry.first));
        button->setStyleSheet(QStringLiteral("text-align: left;"));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    addSection(layout, IntelligenceRow::builtIn, localized("Built-In:"), items);

    items = horizontalRow(row);
    for (const auto &entry : RawValues<PostProcess>::table)
        addItemButton(IntelligenceRow::postProcess, row, emoji(entry.first) + title(entry.first), itemId(entry.first),
                      itemId(entry.first));
    // A trailing stretch packs the process buttons to the left.
    row->addStretch();
    addSection(layout, IntelligenceRow::postProcess, localized("Process:"), items);

    items = horizontalRow(row);
    for (const auto &entry : RawValues<ToneOfVoice>::table)
        addItemButton(IntelligenceRow::tone, row, emoji(entry.first) + title(entry.first), itemId(entry.first),
                      itemId(entry.first));
    row->addStretch();
    addSection(layout, IntelligenceRow::tone, localized("Tone:"), items);

    items = horizontalRow(row);
    // Read once and used for both the buttons and the picker's list.
    const QList<LocalizedLanguage> languages = m_catalogue.aiLocalizedTranslationLanguages();
    for (const LocalizedLanguage &language : languages) {
        // A translation runs and is selected by its language code alone; its title comes from the
        // application table.
        addItemButton(IntelligenceRow::translate, row, translationTitle(language), language.code, language.code);
        auto *remove = new QToolButton;
        remove->setObjectName(QStringLiteral("remove-language-") + language.code);
        remove->setIcon(QIcon::fromTheme(QStringLiteral("user-trash")));
        // Falls back to a text glyph when the desktop theme has no trash icon.
        if (remove->icon().isNull())
            remove->setText(QStringLiteral(u"\U0001F5D1"));
        remove->setAutoRaise(true);
        remove->setFocusPolicy(Qt::NoFocus);
        remove->setToolTip(localized("Remove this language"));
        // The language is captured by value, because the rebuild that follows a removal destroys
        // this button.
        connect(remove, &QToolButton::clicked, this, [this, language] { removeTranslationLanguage(language); });
        row->addWidget(remove);
        m_removeLanguageButtons.append(remove);
    }
    // The picker starts on the placeholder entry and receives the current list. Its label is the
    // localized Add text followed by a colon.
    m_addPicker = new LanguagePickerView(emptyPlaceholder(), languages, AppConstants::localizedAdd() + u':');
    m_addPicker->setToolTip(localized("Add new language"));
    connect(m_addPicker, &LanguagePickerView::selectedLanguageChanged, this, [this](const LocalizedLanguage &language) {
        // Rebuilding deletes the picker: finish its signal first.
        QMetaObject::invokeMethod(
            this, [this, language] { addTranslationLanguage(language); }, Qt::QueuedConnection);
    });
    row->addWidget(m_addPicker);
    row->addStretch();
    addSection(layout, IntelligenceRow::translate, localized("Translate:"), items);

    items = horizontalRow(row);
    // Presets come already filtered by the catalogue. A missing or empty title shows as two
    // question marks.
    for (const auto &preset : m_catalogue.filteredIntelligencePresets()) {
        const std::optional<QUuid> uuid = preset->uuid();
        const std::optional<QString> presetTitle = preset->title();
        // A preset with a uuid runs and is selected by its preset id. One without a uuid gets a
        // placeholder run id and an empty selection id, so its border never appears.
        addItemButton(
            IntelligenceRow::custom, row, presetTitle && !presetTitle->isEmpty() ? *presetTitle : QStringLiteral("??"),
            uuid ? AIItemIds::presetId(*uuid) : QStringLiteral("??"), uuid ? AIItemIds::presetId(*uuid) : QString());
    }
    auto *pencil = new QToolButton;
    pencil->setObjectName(QStringLiteral("ai-presets-button"));
    pencil->setIcon(QIcon::fromTheme(QStringLiteral("document-edit")));
    // Uses the same theme-icon fallback as the trash button.
    if (pencil->icon().isNull())
        pencil->setText(QStringLiteral(u"\u270F"));
    pencil->setToolTip(AppConstants::localizedAIPresets());
    pencil->setFocusPolicy(Qt::NoFocus);
    // The pencil opens the presets tab through the actions.
    connect(pencil, &QToolButton::clicked, this, &IntelligenceResultsView::showAIPresetsTab);
    row->addWidget(pencil);
    row->addStretch();
    m_presetsButton = pencil;
    addSection(layout, IntelligenceRow::custom, localized("Custom:"), items);

    auto *useAsIs = new QPushButton(QStringLiteral(u"\U0001F4CC") + localized("Use as is"));
    useAsIs->setObjectName(QStringLiteral("use-as-is-button"));
    // Carries the use-as-is item id, so the selection border applies to it like any item button.
    // It is kept outside m_itemButtons and reached through m_useAsIsButton.
    useAsIs->setProperty(kItemIdProperty, itemId(HardCodedItem::useAsIs));
    useAsIs->setToolTip(localized("Just paste the text as displayed in the editor above."));
    useAsIs->setStyleSheet(QStringLiteral("text-align: left;"));
    useAsIs->setFocusPolicy(Qt::NoFocus);
    // Unlike the item buttons, it has no right-click path; it goes through useTextAsIs.
    connect(useAsIs, &QPushButton::clicked, this, &IntelligenceResultsView::useTextAsIs);
    m_useAsIsButton = useAsIs;
    addSection(layout, IntelligenceRow::other, localized("Other:"), useAsIs);

    // The fresh buttons start with an unset selected property, so each one gets its style on this
    // pass.
    updateSelectionBorders();
}

QList<QAbstractButton *> IntelligenceResultsView::itemButtons(IntelligenceRow row) const
{
    // The other row is not stored in m_itemButtons; it answers with the single use-as-is button.
    if (row == IntelligenceRow::other)
        return {m_useAsIsButton};
    return m_itemButtons.value(row);
}

QList<QAbstractButton *> IntelligenceResultsView::removeLanguageButtons() const
{
    return m_removeLanguageButtons;
}

bool IntelligenceResultsView::isShownSelected(const QAbstractButton *button)
{
    // A null button, or one never styled, reads false.
    return button && button->property(kSelectedProperty).toBool();
}

void IntelligenceResultsView::updateSelectionBorders()
{
    const QString selected = selectedItemId();
    // The use-as-is button comes first, then the rows in the map's key order.
    QList<QAbstractButton *> buttons{m_useAsIsButton};
    for (const auto &row : std::as_const(m_itemButtons))
        buttons.append(row);
    for (QAbstractButton *button : buttons) {
        const QString id = button->property(kItemIdProperty).toString();
        // A preset without uuid (empty id) is never shown selected.
        const bool isSelected = !id.isEmpty() && id == selected;
        // Skips buttons already styled for this state. The validity check forces styling of new
        // buttons, whose unset property would otherwise read false and match the unselected state.
        if (button->property(kSelectedProperty).toBool() == isSelected && button->property(kSelectedProperty).isValid())
            continue;
        button->setProperty(kSelectedProperty, isSelected);
        QString style = borderStyle("QPushButton", isSelected);
        // setStyleSheet replaces the whole sheet, so the left alignment of the built-in and
        // use-as-is buttons is added back here.
        if (button == m_useAsIsButton || m_itemButtons.value(IntelligenceRow::builtIn).contains(button))
            style += QStringLiteral("QPushButton { text-align: left; }");
        button->setStyleSheet(style);
        if (isSelected) {
            // Keep the selected button in view inside its scrolling row.
            for (QWidget *w = button->parentWidget(); w; w = w->parentWidget()) {
                if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
                    scroll->ensureWidgetVisible(button);
                    break;
                }
            }
        }
    }
}

bool IntelligenceResultsView::hasRunnableSelection() const
{
    // Runnable means a non-empty id that is not the editor item and that the selection order can
    // place; a position of -1 means the id is not found.
    const QString selected = selectedItemId();
    return !selected.isEmpty() && selected != itemId(HardCodedItem::editor) &&
           IntelligenceResultsSelection::position(m_catalogue, selected) >= 0;
}

bool IntelligenceResultsView::handleKeyEvent(const QKeyEvent &event)
{
    // The key is first mapped to a command, so the rest of this method depends only on the
    // command.
    const ResultsKeyCommand command = resultsKeyCommand(event);
    // While the user edits after a click, the editor keeps its own keys; Tab ends the editing.
    if (m_editorEnabledByTap) {
        // Returning false leaves Enter and the arrow keys to the editor itself, while close, paste
        // and Tab still act.
        switch (command) {
        case ResultsKeyCommand::runSelectedAndClose:
        case ResultsKeyCommand::previousItem:
        case ResultsKeyCommand::nextItem:
        case ResultsKeyCommand::nextRow:
        case ResultsKeyCommand::previousRow:
            return false;
        default:
            break;
        }
    }
    switch (command) {
    case ResultsKeyCommand::none:
        return false;
    case ResultsKeyCommand::runSelectedAndClose:
        // Every acting command first leaves tap-editing, so the editor turns read-only again
        // unless the editor item is selected.
        setEditorEnabledByTap(false);
        // Nothing runnable selected: the window stays with its text.
        if (!hasRunnableSelection()) {
            logInfo(QStringLiteral("IntelligenceResultsView.handleKeyEvent() - nothing runnable selected: ") +
                    selectedItemId());
            return true;
        }
        // Runs the item on m_generatedText, which includes the user's edits, then closes the
        // window.
        m_actions.executeActionForItemWithText(selectedItemId(), m_generatedText, true, false, std::nullopt);
        closeWindow();
        return true;
    case ResultsKeyCommand::tab:
        // Tab during tap-editing only ends the editing; the next Tab moves the selection.
        if (m_editorEnabledByTap) {
            setEditorEnabledByTap(false);
            return true;
        }
        // Tab steps like nextItem; the selection helpers compute the neighbour from the catalogue
        // and the current id.
        setSelectedItemId(IntelligenceResultsSelection::nextItem(m_catalogue, selectedItemId()));
        return true;
    case ResultsKeyCommand::close:
        setEditorEnabledByTap(false);
        closeWindow();
        return true;
    case ResultsKeyCommand::pasteAsIs:
        setEditorEnabledByTap(false);
        // Pastes into the previous window; no closeWindow call follows here.
        m_actions.pasteToPreviousWindowThenClose(m_generatedText, true);
        return true;
    case ResultsKeyCommand::previousItem:
        setEditorEnabledByTap(false);
        setSelectedItemId(IntelligenceResultsSelection::previousItem(m_catalogue, selectedItemId()));
        return true;
    case ResultsKeyCommand::nextItem:
        setEditorEnabledByTap(false);
        setSelectedItemId(IntelligenceResultsSelection::nextItem(m_catalogue, selectedItemId()));
        return true;
    case ResultsKeyCommand::nextRow:
        setEditorEnabledByTap(false);
        setSelectedItemId(IntelligenceResultsSelection::nextRow(m_catalogue, selectedItemId()));
        return true;
    case ResultsKeyCommand::previousRow:
        setEditorEnabledByTap(false);
        setSelectedItemId(IntelligenceResultsSelection::previousRow(m_catalogue, selectedItemId()));
        return true;
    }
    // Reached only for a command value that no case names.
    return false;
}

void IntelligenceResultsView::runItemAndClose(const QString &runId, const QString &selectionId)
{
    // Stores the clicked item as the selection before running. The run uses runId, which differs
    // from the selection id for a preset without a uuid.
    setSelectedItemId(selectionId);
    m_actions.executeActionForItemWithText(runId, m_generatedText, true, false, std::nullopt);
    closeWindow();
}

void IntelligenceResultsView::runItemWithoutClosing(const QString &runId)
{
    // Selects the editor item, which activates the editor, and keeps the window open; the result
    // arrives later through replaceEditorText.
    setSelectedItemId(itemId(HardCodedItem::editor));
    // No select-all keystroke: the result replaces the editor's text itself (replaceEditorText).
    m_actions.runItemInEditor(runId, m_generatedText);
}

void IntelligenceResultsView::useTextAsIs()
{
    setSelectedItemId(itemId(HardCodedItem::useAsIs));
    // Takes the same executeActionForItemWithText path as the item buttons, with the use-as-is id
    // as both selection and run id; this method does not call closeWindow itself.
    m_actions.executeActionForItemWithText(itemId(HardCodedItem::useAsIs), m_generatedText, true, false, std::nullopt);
}

void IntelligenceResultsView::replaceEditorText(const QString &text)
{
    // The previous read-only state is saved here and restored after the programmatic edit.
    const bool readOnly = m_editor->isReadOnly();
    m_editor->setReadOnly(false);
    QTextCursor cursor(m_editor->document());
    // One edit block around select-all plus insert makes the replacement a single undo step, so
    // one Ctrl+Z restores the text from before the AI run.
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
    m_editor->setReadOnly(readOnly);
}

void IntelligenceResultsView::addTranslationLanguage(const LocalizedLanguage &language)
{
    // Ignores a selection that lacks a name or a code.
    if (language.localized.isEmpty() || language.code.isEmpty())
        return;
    QList<LocalizedLanguage> languages = m_catalogue.aiLocalizedTranslationLanguages();
    // The picker on its empty entry offers every language, those listed included: no duplicates.
    if (languages.contains(language)) {
        // A duplicate only triggers a rebuild, which resets the picker to its placeholder without
        // touching the stored list.
        buildSections();
        return;
    }
    languages.append(language);
    // Stores the list, then asks the catalogue to refresh its rows under that key.
    m_catalogue.setAiLocalizedTranslationLanguages(languages);
    m_catalogue.updateRows(QStringLiteral("aiLocalizedTranslationLanguages"));
    // The buttons come from the stored list itself; the picker returns to its empty entry.
    buildSections();
}

void IntelligenceResultsView::removeTranslationLanguage(const LocalizedLanguage &language)
{
    QList<LocalizedLanguage> languages = m_catalogue.aiLocalizedTranslationLanguages();
    // Matched by LocalizedLanguage equality; an unknown language leaves everything unchanged.
    const qsizetype index = languages.indexOf(language);
    if (index < 0)
        return;
    languages.removeAt(index);
    m_catalogue.setAiLocalizedTranslationLanguages(languages);
    m_catalogue.updateRows(QStringLiteral("aiLocalizedTranslationLanguages"));
    // Queued because this runs inside the remove button's click, and rebuilding deletes that
    // button.
    QMetaObject::invokeMethod(this, &IntelligenceResultsView::buildSections, Qt::QueuedConnection);
}

void IntelligenceResultsView::showAIPresetsTab()
{
    m_actions.showAIPresetsTab();
}

void IntelligenceResultsView::closeWindow()
{
    m_actions.closeIntelligenceResultsWindow();
}

bool IntelligenceResultsView::eventFilter(QObject *watched, QEvent *event)
{
    // A press of any mouse button on the viewport enables tap-editing. The event is not consumed,
    // so the editor still receives the press.
    if (watched == m_editor->viewport() && event->type() == QEvent::MouseButtonPress)
        setEditorEnabledByTap(true);
    return QWidget::eventFilter(watched, event);
}
