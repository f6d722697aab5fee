/*
 * Shows the stored transcription languages as a horizontal row of picker-and-trash pairs, followed
 * by one more picker for adding a language. Each edit writes the whole list back to
 * AppStorageStore. The store's change signal then drops entries with empty codes and rebuilds
 * every row, so the rows hold no state beyond what the store has. Row handlers capture their
 * position when the row is built, which is why changeEntry and removeLanguageEntry check bounds
 * first. The headline shows the entry count, and the pane's height is capped at kMaximumHeight.
 */
#include "ui/settings/ServerVariablesView.h"

#include "core/AppConstants.h"
#include "core/AppStorageStore.h"
#include "core/Localization.h"
#include "ui/main/LanguagePickerView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The adding picker shows this when idle; when AppConstants lists no languages, a
// default-constructed entry is used instead.
LocalizedLanguage emptyEntry()
{
    const auto &languages = AppConstants::languages();
    return languages.isEmpty() ? LocalizedLanguage{} : languages.last();
}

QToolButton *trashButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(QIcon::fromTheme(QStringLiteral("user-trash")));
    // When the icon theme has no "user-trash" icon, the button shows a text glyph instead.
    if (button->icon().isNull())
        button->setText(QStringLiteral(u"\U0001F5D1"));
    button->setToolTip(localized("Remove this language", "Help text for a button."));
    return button;
}

} // namespace

ServerVariablesView::ServerVariablesView(AppStorageStore &appStorageStore, QWidget *parent)
    : QWidget(parent), m_store(appStorageStore)
{
    setMaximumHeight(kMaximumHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_headline = new QLabel(this);
    m_headline->setObjectName(QStringLiteral("languages-headline"));
    QFont headline = m_headline->font();
    headline.setBold(true);
    m_headline->setFont(headline);
    column->addWidget(m_headline);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The pickers' row sets the height, never beyond the pane's bound.
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    m_row = new QWidget(scroll);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(4, 0, 4, 0);
    m_rowLayout->setSpacing(12);
    // The trailing stretch stays last, because rebuild inserts items at index m_items.size(),
    // ahead of it; this keeps the items packed to the left.
    m_rowLayout->addStretch(1);
    scroll->setWidget(m_row);
    column->addWidget(scroll, 1);

    // removeEmptyLanguageEntries writes only when it removes something. The explicit rebuild below
    // therefore covers the case where this call stores nothing.
    connect(&m_store, &AppStorageStore::localizedTranslationLanguagesChanged, this, [this] {
        removeEmptyLanguageEntries();
        rebuild();
    });
    removeEmptyLanguageEntries();
    rebuild();
}

QString ServerVariablesView::headline() const
{
    // "%lld" is replaced by hand with the entry count, so three languages give "(3)".
    return localized("Languages used for transcription (%lld)", "Label for section")
        .replace(QStringLiteral("%lld"), QString::number(m_store.localizedTranslationLanguages().size()));
}

void ServerVariablesView::rebuild()
{
    // Old items are detached and hidden at once but deleted later. rebuild can run inside a
    // picker's own selectedLanguageChanged emission (picker, then changeEntry, then store, then
    // rebuild), and deleting the sender mid-emission would be unsafe.
    for (QWidget *item : m_items) {
        m_rowLayout->removeWidget(item);
        item->hide();
        item->deleteLater();
    }
    m_items.clear();
    m_entryPickers.clear();
    m_removeButtons.clear();

    const QList<LocalizedLanguage> languages = m_store.localizedTranslationLanguages();
    const auto makeItem = [this](LanguagePickerView *&picker, QToolButton *&trash, const LocalizedLanguage &shown,
                                 const QList<LocalizedLanguage> &excluding) {
        auto *item = new QWidget(m_row);
        auto *pair = new QHBoxLayout(item);
        pair->setContentsMargins(0, 0, 0, 0);
        pair->setSpacing(4);
        picker = new LanguagePickerView(shown, excluding, QString(), item);
        trash = trashButton(item);
        pair->addWidget(picker);
        pair->addWidget(trash);
        // Inserting at m_items.size() places each item after the previous ones and before the
        // trailing stretch.
        m_rowLayout->insertWidget(int(m_items.size()), item);
        m_items.append(item);
    };
    for (int position = 0; position < languages.size(); ++position) {
        LanguagePickerView *picker = nullptr;
        QToolButton *trash = nullptr;
        makeItem(picker, trash, languages.at(position), languages);
        connect(picker, &LanguagePickerView::selectedLanguageChanged, this,
                [this, position](const LocalizedLanguage &language) { changeEntry(position, language); });
        connect(trash, &QToolButton::clicked, this, [this, position] { removeLanguageEntry(position); });
        m_entryPickers.append(picker);
        m_removeButtons.append(trash);
    }
    QToolButton *idleTrash = nullptr;
    makeItem(m_addingPicker, idleTrash, emptyEntry(), languages);
    m_addingPicker->setMaximumWidth(kAddingPickerMaximumWidth);
    m_addingPicker->setToolTip(localized("Add new language", "Help text for a button."));
    m_addingPicker->comboBox()->setToolTip(m_addingPicker->toolTip());
    // The adding picker's trash button is shown disabled so that its item lines up with the others
    // but removes nothing.
    idleTrash->setEnabled(false);
    connect(m_addingPicker, &LanguagePickerView::selectedLanguageChanged, this,
            &ServerVariablesView::addNewLanguageEntry);
    m_headline->setText(headline());
    // m_row's parent is the scroll area's viewport, whose parent is the scroll area. Example: if
    // kMaximumHeight were 60 with a row of 40 and a headline of 18, the minimum would be min(40,
    // 60 - 18 - 4) = 38, where 4 is the column spacing.
    const int rowHeight = m_row->sizeHint().height();
    m_row->parentWidget()->parentWidget()->setMinimumHeight(
        std::min(rowHeight, kMaximumHeight - m_headline->sizeHint().height() - 4));
}

void ServerVariablesView::changeEntry(int position, const LocalizedLanguage &language)
{
    QList<LocalizedLanguage> languages = m_store.localizedTranslationLanguages();
    // A row whose position is gone (the list shrank before the rows were rebuilt) writes nothing.
    if (position < 0 || position >= languages.size())
        return;
    // The entry is replaced in place and the whole list is written back.
    languages[position] = language;
    m_store.setLocalizedTranslationLanguages(languages);
}

void ServerVariablesView::removeLanguageEntry(int position)
{
    if (position < 0 || position >= m_entryPickers.size())
        return;
    // Removal is by the value the picker shows, not by position. The first equal entry goes, and
    // if no stored entry equals it, nothing is written.
    const LocalizedLanguage shown = m_entryPickers.at(position)->selectedLanguage();
    QList<LocalizedLanguage> languages = m_store.localizedTranslationLanguages();
    const qsizetype found = languages.indexOf(shown);
    if (found < 0)
        return;
    languages.removeAt(found);
    m_store.setLocalizedTranslationLanguages(languages);
}

void ServerVariablesView::addNewLanguageEntry(const LocalizedLanguage &language)
{
    // An empty code (the idle entry, or a default-constructed one) adds nothing.
    if (language.code.isEmpty())
        return;
    QList<LocalizedLanguage> languages = m_store.localizedTranslationLanguages();
    languages.append(language);
    m_store.setLocalizedTranslationLanguages(languages);
    if (m_addingPicker)
        m_addingPicker->setSelectedLanguage(emptyEntry());
}

// Drops entries with empty codes and writes only if something was dropped. For example, [en, "",
// de] is stored as [en, de], while a list that is already clean causes no write.
void ServerVariablesView::removeEmptyLanguageEntries()
{
    const QList<LocalizedLanguage> languages = m_store.localizedTranslationLanguages();
    QList<LocalizedLanguage> kept;
    for (const LocalizedLanguage &language : languages) {
        if (!language.code.isEmpty())
            kept.append(language);
    }
    if (kept.size() != languages.size())
        m_store.setLocalizedTranslationLanguages(kept);
}
