#pragma once

#include "ai/IntelligenceRow.h"

#include "core/LocalizedLanguage.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

class IntelligenceResultsActions;
class IntelligenceViewModel;
class LanguagePickerView;
class QAbstractButton;
class QKeyEvent;
class QScrollArea;
class QTextEdit;
class QVBoxLayout;
class UserDefaults;

// The AI results window's content: the editor holding the text, the AI items grouped in sections
// (built-in, process, tone, translate, custom, other) and the help footer. Runs the items through the
// actions; the keys come from the window (handleKeyEvent). Main thread only.
class IntelligenceResultsView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char *kSelectedItemIdKey = "intelligenceResultsView_selectedItemId";
    static constexpr int kMinimumWidth = 640;
    static constexpr int kMinimumHeight = 480;

    IntelligenceResultsView(const QString &generatedText, IntelligenceViewModel &catalogue,
                            IntelligenceResultsActions &actions, UserDefaults &defaults, QWidget *parent = nullptr);

    QString generatedText() const { return m_generatedText; }
    QString selectedItemId() const;
    void setSelectedItemId(const QString &itemId);
    bool isEditorEnabledByTapGesture() const { return m_editorEnabledByTap; }
    bool isEditorActive() const;

    // A key of the window; true when it acted on it (the key then goes no further).
    bool handleKeyEvent(const QKeyEvent &event);

    // Left click, right click and the use-as-is button; the run id and the selection id of the item.
    void runItemAndClose(const QString &runId, const QString &selectionId);
    void runItemWithoutClosing(const QString &runId);
    void useTextAsIs();
    void addTranslationLanguage(const LocalizedLanguage &language);
    void removeTranslationLanguage(const LocalizedLanguage &language);
    void showAIPresetsTab();

    // The result of a run without closing: replaces the editor's text as one undoable edit.
    void replaceEditorText(const QString &text);

    QTextEdit *editor() const { return m_editor; }
    // The item buttons of a section, in order (the translate section's remove buttons not included).
    QList<QAbstractButton *> itemButtons(IntelligenceRow row) const;
    QAbstractButton *useAsIsButton() const { return m_useAsIsButton; }
    QAbstractButton *presetsButton() const { return m_presetsButton; }
    LanguagePickerView *addLanguagePicker() const { return m_addPicker; }
    QList<QAbstractButton *> removeLanguageButtons() const;
    // Whether the button shows the selection border.
    static bool isShownSelected(const QAbstractButton *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSections();
    void addSection(QVBoxLayout *layout, IntelligenceRow row, const QString &header, QWidget *items);
    QAbstractButton *addItemButton(IntelligenceRow row, QLayout *layout, const QString &title, const QString &runId,
                                   const QString &selectionId);
    void updateSelectionBorders();
    void setEditorEnabledByTap(bool enabled);
    void updateEditorState();
    void closeWindow();
    bool hasRunnableSelection() const;

    IntelligenceViewModel &m_catalogue;
    IntelligenceResultsActions &m_actions;
    UserDefaults &m_defaults;
    QString m_generatedText;
    bool m_editorEnabledByTap = false;
    QTextEdit *m_editor = nullptr;
    QWidget *m_sections = nullptr;
    QMap<IntelligenceRow, QList<QAbstractButton *>> m_itemButtons;
    QList<QAbstractButton *> m_removeLanguageButtons;
    QAbstractButton *m_useAsIsButton = nullptr;
    QAbstractButton *m_presetsButton = nullptr;
    LanguagePickerView *m_addPicker = nullptr;
};
