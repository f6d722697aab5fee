#pragma once

#include "core/LocalizedLanguage.h"

#include <QList>
#include <QWidget>

class AppStorageStore;
class LanguagePickerView;
class QHBoxLayout;
class QLabel;
class QToolButton;

// "Languages used for transcription (n)": the stored transcription languages as a sideways row of
// pickers, each with a remove button, and a last picker that adds a language. Entries without a code
// are dropped from the stored list whoever wrote them.
class ServerVariablesView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaximumHeight = 85;
    static constexpr int kAddingPickerMaximumWidth = 75;

    explicit ServerVariablesView(AppStorageStore &appStorageStore, QWidget *parent = nullptr);

    QString headline() const;
    QLabel *headlineLabel() const { return m_headline; }
    // The entries' pickers and remove buttons, in list order; then the adding picker.
    QList<LanguagePickerView *> entryPickers() const { return m_entryPickers; }
    QList<QToolButton *> removeButtons() const { return m_removeButtons; }
    LanguagePickerView *addingPicker() const { return m_addingPicker; }

    void removeLanguageEntry(int position);
    void addNewLanguageEntry(const LocalizedLanguage &language);
    void removeEmptyLanguageEntries();

private:
    void rebuild();
    void changeEntry(int position, const LocalizedLanguage &language);

    AppStorageStore &m_store;
    QLabel *m_headline;
    QWidget *m_row;
    QHBoxLayout *m_rowLayout;
    QList<LanguagePickerView *> m_entryPickers;
    QList<QToolButton *> m_removeButtons;
    LanguagePickerView *m_addingPicker = nullptr;
    QList<QWidget *> m_items;
};
