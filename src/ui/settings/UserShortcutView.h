#pragma once

#include "ui/settings/ShortcutEditorEnvironment.h"

#include <QWidget>

#include <memory>

class KeyShortcutRecorder;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QToolButton;
class ShortcutRecordingState;
class UserShortcut;

// One row of the shortcut editor: the action, the input language (for the dictating actions when
// more than one language is stored), the recorder field, Hold, the delete button and, for the two AI
// actions, a second line with the AI category, item and completion type. Every control writes the row
// at once; the row follows every change of the store, the AI catalogue and the stored languages.
// The language picker and the AI line are built the first time the row shows them: until then their
// accessors return nullptr, which reads as "not shown".
class UserShortcutView : public QWidget {
    Q_OBJECT

public:
    UserShortcutView(std::shared_ptr<UserShortcut> shortcut, const ShortcutEditorEnvironment &environment,
                     ShortcutRecordingState &recordingState, QWidget *parent = nullptr);
    ~UserShortcutView() override;

    const std::shared_ptr<UserShortcut> &shortcut() const { return m_shortcut; }
    bool isLast() const { return m_isLast; }
    void setIsLast(bool isLast);

    // Re-reads the row (and, drawing the AI item, gives an unresolved item its default).
    void refresh();

    QLabel *dragHandle() const { return m_dragHandle; }
    QComboBox *actionPicker() const { return m_actionPicker; }
    QComboBox *languagePicker() const { return m_languagePicker; }
    KeyShortcutRecorder *recorder() const { return m_recorder; }
    QWidget *holdView() const { return m_holdView; }
    QCheckBox *holdToggle() const { return m_holdToggle; }
    QToolButton *trashButton() const { return m_trash; }
    QWidget *aiLine() const { return m_aiLine; }
    QComboBox *categoryPicker() const { return m_categoryPicker; }
    QComboBox *itemPicker() const { return m_itemPicker; }
    QComboBox *completionTypePicker() const { return m_completionTypePicker; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildFirstLine();
    void buildLanguagePicker();
    void buildAILine();
    void refreshActionPicker();
    void refreshLanguagePicker();
    void refreshHold();
    void refreshAILine();
    void refreshItemPicker();

    std::shared_ptr<UserShortcut> m_shortcut;
    ShortcutEditorEnvironment m_environment;
    ShortcutRecordingState &m_recordingState;
    bool m_isLast = false;
    bool m_refreshing = false;

    QHBoxLayout *m_firstLine = nullptr;
    QLabel *m_dragHandle = nullptr;
    QComboBox *m_actionPicker = nullptr;
    QComboBox *m_languagePicker = nullptr;
    KeyShortcutRecorder *m_recorder = nullptr;
    QWidget *m_holdView = nullptr;
    QCheckBox *m_holdToggle = nullptr;
    QToolButton *m_trash = nullptr;
    QWidget *m_aiLine = nullptr;
    QComboBox *m_categoryPicker = nullptr;
    QComboBox *m_itemPicker = nullptr;
    QComboBox *m_completionTypePicker = nullptr;
};
