#pragma once

#include <QObject>

class KeyboardShortcutManager;
class MouseShortcutManager;

// While a mouse button or a single key is being recorded, right presses (other than on a recorder
// field, which records them) and context-menu requests are kept from the application's widgets, so
// no menu opens. Installed on the application once.
class RightClickFilter : public QObject {
    Q_OBJECT

public:
    RightClickFilter(KeyboardShortcutManager &keyboard, MouseShortcutManager &mouse, QObject *parent = nullptr);

    // HotKeyEditorView.filterRightMouseDown: false = swallow.
    bool letsThrough(QObject *target) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isRecording() const;

    KeyboardShortcutManager &m_keyboard;
    MouseShortcutManager &m_mouse;
};
