#pragma once

#include "core/LocalizedLanguage.h"

#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;

// A pop-up picker of one language from the built-in table. Languages chosen elsewhere
// (excludingLanguages) are left out, except the selected one; with the empty placeholder selected,
// every language is offered followed by the placeholder.
class LanguagePickerView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaximumWidth = 160;

    LanguagePickerView(const LocalizedLanguage &selectedLanguage, const QList<LocalizedLanguage> &excludingLanguages,
                       const QString &label = QString(), QWidget *parent = nullptr);

    LocalizedLanguage selectedLanguage() const { return m_selected; }
    void setSelectedLanguage(const LocalizedLanguage &language);
    void setExcludingLanguages(const QList<LocalizedLanguage> &languages);

    // What the picker offers for the given state, in order (equal by code).
    static QList<LocalizedLanguage> offeredLanguages(const LocalizedLanguage &selected,
                                                     const QList<LocalizedLanguage> &excluding);
    // A choice's text: "<localized> (<endonym>)", else the language's display name; empty for the placeholder.
    static QString choiceText(const LocalizedLanguage &language);

    QComboBox *comboBox() const { return m_combo; }
    QLabel *labelView() const { return m_label; }

signals:
    // The user chose a language.
    void selectedLanguageChanged(const LocalizedLanguage &language);

private:
    void rebuild();

    LocalizedLanguage m_selected;
    QList<LocalizedLanguage> m_excluding;
    QLabel *m_label;
    QComboBox *m_combo;
    bool m_rebuilding = false;
};
