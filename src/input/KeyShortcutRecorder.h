#pragma once

#include "core/SpecialKeycode.h"
#include "platform/InputEvent.h"

#include <QColor>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class EventTapManager;
class KeyboardShortcutManager;
class ManagedObjectContext;
class MouseShortcutManager;
class ShortcutRecordingState;
class UserShortcut;

// The recorder field of one shortcut row: a click starts recording; the keys, single modifiers and
// right or other mouse buttons pressed then are shown live; when recording ends the field decides
// what kind of binding the text is, refuses duplicates, modifier-only texts and keys that another
// application holds (the row then stays exactly as it was), stores the binding and registers it.
// Enter, Tab, Escape, a click anywhere else and closing the window all end recording and give the
// keyboard back. GUI thread.
class KeyShortcutRecorder : public QWidget {
    Q_OBJECT
public:
    KeyShortcutRecorder(std::shared_ptr<UserShortcut> row, ManagedObjectContext &context, EventTapManager &eventTap,
                        KeyboardShortcutManager &keyboardShortcutManager, MouseShortcutManager &mouseShortcutManager,
                        ShortcutRecordingState &state, QWidget *parent = nullptr);
    ~KeyShortcutRecorder() override;

    const std::shared_ptr<UserShortcut> &shortcut() const { return m_shortcut; }
    QString currentString() const { return m_currentString; }
    const InputEvent &currentEvent() const { return m_currentEvent; }
    bool isRecordingThisRow() const;
    bool isCursorBlinking() const { return m_isBlinkingTaskActive; }

    // The text the field shows now.
    QString displayText() const;
    QString recordingDisplayText() const;
    QString controlCharacterText() const;
    static int characterCount(const QString &text);

    void beginRecording();
    void startCursorBlinking();
    void stopRecording(const std::optional<QUuid> &nextShortcutUUID);
    bool currentStringIsDuplicateShortcutString() const;
    bool currentStringOnlyHasMultipleModifiers() const;
    // Each answers whether the binding was stored.
    bool registerWithKeyboardShortcutManager();
    bool registerWithHotKeyRegistry();

    void actionForBackspaceKey();
    void actionForEnterKey();
    void actionForEscapeKey();
    void actionForTabKey();

    // The rows in the editor's order (order, then creation time), unsaved changes included.
    std::vector<std::shared_ptr<UserShortcut>> userShortcuts() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr double kBlinkInterval = 0.5;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setCurrentString(const QString &text);
    void showStoredText();
    void refreshAccessibleName();
    void onRecordingShortcutUUIDChanged(const std::optional<QUuid> &uuid);
    void onTapCurrentStringChanged(const QString &text);
    void onTapSpecialKeyCodeChanged(SpecialKeycode code);
    void onRowsChanged();
    void onPressElsewhere();
    void endTapRecording();
    void refuse();
    bool isMouseText(const QString &text) const;
    bool rowHasUnsavedChanges() const;
    QRect clearButtonRect() const;

    std::shared_ptr<UserShortcut> m_shortcut;
    ManagedObjectContext &m_viewContext;
    EventTapManager &m_eventTapManager;
    KeyboardShortcutManager &m_keyboardShortcutManager;
    MouseShortcutManager &m_mouseShortcutManager;
    ShortcutRecordingState &m_state;
    QColor m_cursorColor = QColor(0, 122, 255);

    QString m_currentString;
    InputEvent m_currentEvent;
    std::optional<QUuid> m_previousRecordingShortcutUUID;
    std::optional<QString> m_lastSeenShortcutString;
    bool m_cursorVisible = false;
    bool m_isBlinkingTaskActive = false;
    QTimer m_blinkTimer;
};
