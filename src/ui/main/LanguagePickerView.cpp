/*
 * Shows a bold, optional label beside a combo box of languages, and keeps the combo's items in
 * step with the selected and excluded languages. Any change to either state rebuilds the items
 * from offeredLanguages. A user's pick is mapped back through that same function, so the combo's
 * row order and that list must always match. Row texts come from choiceText, which reads a label
 * table cached for the whole process.
 */
#include "ui/main/LanguagePickerView.h"

#include "core/AppConstants.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>

#include <algorithm>

namespace {

// The table's languages with a code, by localized name; made once.
const QList<LocalizedLanguage> &offerList()
{
    // Built on the first call and kept for the process.
    static const QList<LocalizedLanguage> list = [] {
        QList<LocalizedLanguage> result;
        for (const LocalizedLanguage &language : AppConstants::languages()) {
            // Entries with an empty code stay out of this sorted list.
            if (!language.code.isEmpty())
                result.append(language);
        }
        // Orders by localized name using QString's operator<, which compares UTF-16 code units
        // rather than locale rules. stable_sort keeps the table's order for equal names.
        std::stable_sort(result.begin(), result.end(), [](const LocalizedLanguage &a, const LocalizedLanguage &b) {
            return a.localized < b.localized;
        });
        return result;
    }();
    return list;
}

const QHash<LocalizedLanguage, QString> &labelTable()
{
    // Keyed by the whole language value and built from every table entry, including entries
    // without a code. Made once per process.
    static const QHash<LocalizedLanguage, QString> table = [] {
        QHash<LocalizedLanguage, QString> result;
        for (const LocalizedLanguage &language : AppConstants::languages())
            result.insert(language, language.displayName());
        return result;
    }();
    return table;
}

} // namespace

LanguagePickerView::LanguagePickerView(const LocalizedLanguage &selectedLanguage,
                                       const QList<LocalizedLanguage> &excludingLanguages, const QString &label,
                                       QWidget *parent)
    : QWidget(parent), m_selected(selectedLanguage), m_excluding(excludingLanguages), m_label(new QLabel(label, this)),
      m_combo(new QComboBox(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QFont bold = m_label->font();
    bold.setBold(true);
    m_label->setFont(bold);
    m_label->setTextFormat(Qt::PlainText);
    // An empty label hides the label widget, so the layout gives it no room.
    m_label->setVisible(!label.isEmpty());
    layout->addWidget(m_label);
    m_combo->setMaximumWidth(kMaximumWidth);
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_combo->setMinimumContentsLength(8);
    layout->addWidget(m_combo);
    rebuild();
    // activated fires only for user picks, never for the setCurrentIndex in rebuild. The index is
    // mapped back by recomputing the list that rebuild used. An out-of-range index is ignored, and
    // so is a pick with the current code, so a repeat pick sends no signal.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        const QList<LocalizedLanguage> offered = offeredLanguages(m_selected, m_excluding);
        if (index < 0 || index >= offered.size())
            return;
        if (offered.at(index).code == m_selected.code)
            return;
        m_selected = offered.at(index);
        rebuild();
        emit selectedLanguageChanged(m_selected);
    });
}

void LanguagePickerView::setSelectedLanguage(const LocalizedLanguage &language)
{
    m_selected = language;
    rebuild();
}

void LanguagePickerView::setExcludingLanguages(const QList<LocalizedLanguage> &languages)
{
    m_excluding = languages;
    rebuild();
}

QList<LocalizedLanguage> LanguagePickerView::offeredLanguages(const LocalizedLanguage &selected,
                                                              const QList<LocalizedLanguage> &excluding)
{
    // With an empty code selected, exclusions are ignored. The result is the whole sorted list
    // with the table's last entry appended after it.
    if (selected.code.isEmpty()) {
        QList<LocalizedLanguage> all = offerList();
        if (!AppConstants::languages().isEmpty())
            all.append(AppConstants::languages().last());
        return all;
    }
    QList<LocalizedLanguage> offered;
    for (const LocalizedLanguage &language : offerList()) {
        // The selected language stays offered even when it is also in the exclusion list.
        if (language == selected || !excluding.contains(language))
            offered.append(language);
    }
    // A selection from outside the table is still shown as the current choice.
    if (!offered.contains(selected))
        offered.append(selected);
    return offered;
}

QString LanguagePickerView::choiceText(const LocalizedLanguage &language)
{
    if (language.code.isEmpty())
        return QString();
    // Languages missing from the table fall back to their own display name.
    const auto it = labelTable().constFind(language);
    if (it != labelTable().constEnd())
        return it.value();
    return language.displayName();
}

void LanguagePickerView::rebuild()
{
    // Guards against re-entering rebuild while the combo is being cleared and refilled.
    if (m_rebuilding)
        return;
    m_rebuilding = true;
    m_combo->clear();
    const QList<LocalizedLanguage> offered = offeredLanguages(m_selected, m_excluding);
    for (const LocalizedLanguage &language : offered)
        m_combo->addItem(choiceText(language), language.code);
    // indexOf gives -1 when the selection is not in the offered list, which leaves the combo with
    // no current item.
    m_combo->setCurrentIndex(static_cast<int>(offered.indexOf(m_selected)));
    m_rebuilding = false;
}
