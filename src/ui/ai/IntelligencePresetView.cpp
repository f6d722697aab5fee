/*
 * Builds and runs the editor widget for one stored AI preset: a title editor, a model menu button,
 * a remove button and a prompt editor. Title and prompt reach the preset through the event filter
 * on focus loss, through persist and through the destructor. Each of these paths checks isStored
 * first, so text is written only into a preset still held by the view context. Model choices go
 * through chooseModel and setSelectedModel. After a text write the owning IntelligenceView is
 * asked to keep a blank preset, and canRemove reads its preset list to protect the preset with the
 * highest order.
 */
#include "ui/ai/IntelligencePresetView.h"

#include "ai/IntelligenceManager.h"
#include "ai/IntelligenceViewModel.h"
#include "ui/ai/IntelligenceView.h"

#include "core/AppConstants.h"
#include "core/AppStorageStore.h"
#include "core/Localization.h"
#include "core/LogManager.h"
#include "core/store/CdSaveContext.h"
#include "core/store/IntelligencePreset.h"
#include "core/store/ManagedObjectContext.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <QSet>

namespace {

// The label passed to the field saves in this file; persist uses its own.
const QString kBody = QStringLiteral("body");

// The label is created without a parent and gets one when the layout it is placed in is installed
// on the view.
QLabel *boldHeader(const QString &text)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

bool isBlank(const std::optional<QString> &text)
{
    return !text || text->isEmpty();
}

} // namespace

IntelligencePresetView::IntelligencePresetView(std::shared_ptr<IntelligencePreset> preset, IntelligenceView &parent,
                                               IntelligencePaneContext context, QWidget *parentWidget)
    : QWidget(parentWidget), m_preset(std::move(preset)), m_parent(parent), m_context(context)
{
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;

    auto *titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(1);
    QLabel *titleHeader = boldHeader(AppConstants::localizedPresetTitle());
    titleBlock->addWidget(titleHeader);
    m_titleEditor = new QPlainTextEdit;
    m_titleEditor->setObjectName(QStringLiteral("preset-title"));
    m_titleEditor->setToolTip(localized("Set a title for your preset"));
    m_titleEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_titleEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One text line plus 12 pixels, with scrollbars off, so the title editor looks like a
    // single-line field.
    m_titleEditor->setFixedHeight(m_titleEditor->fontMetrics().height() + 12);
    // Tab moves the focus on instead of inserting a tab character, and the focus-out this causes
    // is what writes the title.
    m_titleEditor->setTabChangesFocus(true);
    titleBlock->addWidget(m_titleEditor);
    top->addLayout(titleBlock, 1);

    auto *modelBlock = new QVBoxLayout;
    modelBlock->setSpacing(1);
    modelBlock->addWidget(boldHeader(AppConstants::localizedPresetModel()));
    m_modelButton = new QPushButton;
    m_modelButton->setObjectName(QStringLiteral("preset-model"));
    m_modelButton->setToolTip(localized("Select a completion model for your preset"));
    m_modelMenu = new QMenu(m_modelButton);
    m_modelButton->setMenu(m_modelMenu);
    // The menu is rebuilt each time it opens, so it follows changes to the model list and the
    // translation languages made after the view was built.
    connect(m_modelMenu, &QMenu::aboutToShow, this, &IntelligencePresetView::rebuildModelMenu);
    modelBlock->addWidget(m_modelButton);
    top->addLayout(modelBlock);

    m_removeButton = new QToolButton;
    m_removeButton->setObjectName(QStringLiteral("preset-remove"));
    m_removeButton->setIcon(QIcon::fromTheme(QStringLiteral("user-trash")));
    // Themes without a trash icon get a text glyph instead, so the button still shows something.
    if (m_removeButton->icon().isNull())
        m_removeButton->setText(QStringLiteral(u"\U0001F5D1"));
    m_removeButton->setAutoRaise(true);
    m_removeButton->setToolTip(localized("Remove this preset"));
    connect(m_removeButton, &QToolButton::clicked, this, &IntelligencePresetView::removePreset);
    top->addWidget(m_removeButton, 0, Qt::AlignBottom);
    layout->addLayout(top);

    QLabel *promptHeader = boldHeader(AppConstants::localizedPresetPrompt());
    layout->addWidget(promptHeader);
    m_promptEditor = new QPlainTextEdit;
    m_promptEditor->setObjectName(QStringLiteral("preset-prompt"));
    m_promptEditor->setToolTip(
        localized("Initial instruction to set the tone, style, or role for the AI, guiding how it interacts with given "
                  "text \u2014 generate response, write content, or answer question."));
    m_promptEditor->setTabChangesFocus(true);
    layout->addWidget(m_promptEditor);

    // A click on a block's header gives its editor the focus.
    titleHeader->setProperty("focusTarget", QVariant::fromValue<QObject *>(m_titleEditor));
    promptHeader->setProperty("focusTarget", QVariant::fromValue<QObject *>(m_promptEditor));
    // The filter on the headers handles their clicks and the filter on the editors their focus
    // loss; both are handled in eventFilter.
    titleHeader->installEventFilter(this);
    promptHeader->installEventFilter(this);
    m_titleEditor->installEventFilter(this);
    m_promptEditor->installEventFilter(this);

    // Filled from the preset when it comes on screen.
    m_titleEditor->setPlainText(m_preset->title().value_or(QString()));
    m_promptEditor->setPlainText(m_preset->prompt().value_or(QString()));
    // Looks for the model item whose model string equals the preset's; when none does, the button
    // shows the placeholder and the stored model is left alone.
    const std::optional<QString> presetModel = m_preset->model();
    std::optional<AIModelItem> initial;
    for (const AIModelItem &item : m_context.intelligenceManager.aiModelItems()) {
        if (item.model == presetModel) {
            initial = item;
            break;
        }
    }
    setSelectedModel(initial);
    rebuildModelMenu();
    // The view calls this only here, so the button reflects the parent's preset list as it was at
    // construction.
    refreshRemoveButton();
}

IntelligencePresetView::~IntelligencePresetView()
{
    // The filters come off first, so focus changes while the child editors are torn down no longer
    // reach writeTitle or writePrompt of a view that is being destroyed.
    m_titleEditor->removeEventFilter(this);
    m_promptEditor->removeEventFilter(this);
    // The editor goes away: what was typed is kept, when the preset is still stored and differs.
    if (!isStored())
        return;
    const QString title = m_titleEditor->toPlainText();
    const QString prompt = m_promptEditor->toPlainText();
    // Absent and empty count as equal, so closing an untouched preset that never had a title
    // causes no save.
    if (m_preset->title().value_or(QString()) == title && m_preset->prompt().value_or(QString()) == prompt)
        return;
    m_preset->setTitle(title);
    m_preset->setPrompt(prompt);
    AppHelpers::cdSaveContext(&m_context.viewContext, kBody);
}

bool IntelligencePresetView::isStored() const
{
    // Becomes false once removePreset has deleted the preset, or when the preset belongs to
    // another context, so later writes skip it.
    return m_preset && !m_preset->isDeleted() && m_preset->managedObjectContext() == &m_context.viewContext;
}

QList<AIModelItem> IntelligencePresetView::offeredModels(const QList<AIModelItem> &models,
                                                         const QList<LocalizedLanguage> &translationLanguages)
{
    QSet<QString> codes;
    for (const LocalizedLanguage &language : translationLanguages)
        codes.insert(language.code);
    QList<AIModelItem> offered;
    for (const AIModelItem &item : models) {
        if (!item.features || !item.features->contains(QStringLiteral("completion")))
            continue;
        // Absent or empty languages mean the model suits any language; otherwise one shared code
        // is enough, e.g. a model for de and fr is offered when the user's codes include fr, and
        // not when they are only en.
        bool languageMatches = !item.languages || item.languages->isEmpty();
        if (!languageMatches) {
            for (const QString &code : *item.languages)
                languageMatches = languageMatches || codes.contains(code);
        }
        if (languageMatches)
            offered.append(item);
    }
    return offered;
}

QList<AIModelItem> IntelligencePresetView::offeredModels() const
{
    return offeredModels(m_context.intelligenceManager.aiModelItems(),
                         m_context.appStorageStore.localizedTranslationLanguages());
}

void IntelligencePresetView::rebuildModelMenu()
{
    m_modelMenu->clear();
    for (const AIModelItem &item : offeredModels()) {
        QAction *action = m_modelMenu->addAction(item.name);
        // The item is captured by value, so each action keeps its own copy even after the menu is
        // cleared and rebuilt.
        connect(action, &QAction::triggered, this, [this, item] { chooseModel(item); });
    }
}

void IntelligencePresetView::chooseModel(const AIModelItem &item)
{
    // Compared before the assignment, so the change is judged against the previous choice; the
    // save below runs in every case, and a real change also writes the model and saves again
    // through setSelectedModel.
    const bool changed = m_selectedModel != item;
    m_selectedModel = item;
    AppHelpers::cdSaveContext(&m_context.viewContext, kBody);
    if (changed)
        setSelectedModel(item);
}

void IntelligencePresetView::setSelectedModel(const std::optional<AIModelItem> &item)
{
    m_selectedModel = item;
    m_modelButton->setText(item ? item->name : localized("Select Model"));
    // Nothing matched: the stored model stays until the user chooses one.
    if (!item)
        return;
    // The constructor also reaches this when the stored model matches an item, so opening the view
    // can write the same model and save once.
    m_preset->setModel(item->model);
    AppHelpers::cdSaveContext(&m_context.viewContext, kBody);
}

void IntelligencePresetView::writeTitle()
{
    if (!isStored())
        return;
    m_preset->setTitle(m_titleEditor->toPlainText());
    AppHelpers::cdSaveContext(&m_context.viewContext, kBody);
    // Once the title makes this preset non-blank, the pane can add a fresh blank preset after it.
    m_parent.addNewPresetIfNeeded();
}

void IntelligencePresetView::writePrompt()
{
    if (!isStored())
        return;
    m_preset->setPrompt(m_promptEditor->toPlainText());
    AppHelpers::cdSaveContext(&m_context.viewContext, kBody);
    m_parent.addNewPresetIfNeeded();
}

void IntelligencePresetView::persist()
{
    LogManager::shared().log(LogLevel::debug, QStringLiteral("IntelligencePresetView.persist()"));
    if (!isStored())
        return;
    m_preset->setTitle(m_titleEditor->toPlainText());
    m_preset->setPrompt(m_promptEditor->toPlainText());
    AppHelpers::cdSaveContext(&m_context.viewContext, QStringLiteral("persist()"));
    m_parent.addNewPresetIfNeeded();
    // The catalogue is refetched so the AI items built from presets pick up the new title and
    // prompt.
    m_context.intelligenceViewModel.refetchAndUpdateFilteredIntelligencePresets(
        QStringLiteral("IntelligencePresetView.persist()"));
}

bool IntelligencePresetView::canRemove() const
{
    // Starting at the smallest qint16 lets any stored order raise it; with orders 0, 1 and 2, only
    // the preset at 2 cannot be removed.
    qint16 highest = std::numeric_limits<qint16>::min();
    for (const auto &preset : m_parent.intelligencePresets())
        highest = std::max(highest, preset->order());
    return m_preset->order() != highest;
}

void IntelligencePresetView::refreshRemoveButton()
{
    m_removeButton->setEnabled(canRemove());
}

void IntelligencePresetView::removePreset()
{
    if (!isStored() || !canRemove())
        return;
    // Counts the blank presets in the parent's list, this one included. With none, this preset is
    // emptied and becomes the blank one instead of being deleted; with one or more, it is deleted.
    int blank = 0;
    for (const auto &preset : m_parent.intelligencePresets())
        blank += isBlank(preset->title()) && isBlank(preset->prompt()) ? 1 : 0;
    if (blank == 0) {
        // Kept as the blank preset; the editor empties too, so no later write brings the text back.
        m_preset->setTitle(std::nullopt);
        m_preset->setPrompt(std::nullopt);
        m_titleEditor->clear();
        m_promptEditor->clear();
    } else {
        m_context.viewContext.deleteObject(*m_preset);
    }
    // One save covers both the emptied fields and the deletion.
    AppHelpers::cdSaveContext(&m_context.viewContext, kBody);
}

bool IntelligencePresetView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == m_titleEditor)
            writeTitle();
        else if (watched == m_promptEditor)
            writePrompt();
    } else if (event->type() == QEvent::MouseButtonPress) {
        // Only the headers carry focusTarget; for the editors the property is empty, the cast
        // gives null and nothing happens.
        if (auto *target = qobject_cast<QWidget *>(watched->property("focusTarget").value<QObject *>()))
            target->setFocus(Qt::MouseFocusReason);
    }
    // Passing the event on means nothing is consumed here: the editors still lose focus and the
    // headers still receive the press.
    return QWidget::eventFilter(watched, event);
}
