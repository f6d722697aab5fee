#pragma once

#include "core/SpecialKeycode.h"
#include "input/InputTimer.h"
#include "platform/InputEvent.h"
#include "platform/InputHook.h"
#include "platform/InputSource.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class KeyboardShortcutManager;
class MouseShortcutManager;

// The session-wide event tap: routes the key and mouse events of the input hook to the keyboard
// and mouse shortcut managers (when shortcuts act globally) or into the text the shortcut recorder
// shows (while it records), and tells the hook which of them to keep from the other application.
// It also switches to the primary input source and takes the keyboard while a shortcut is recorded.
// GUI thread.
class EventTapManager : public QObject {
    Q_OBJECT
public:
    // On the session's input hook and the shared shortcut managers; registers the tap.
    static EventTapManager &shared();

    // `timers` makes the hand-over and retry timers (tests pass timers they fire by hand).
    EventTapManager(InputHook &hook, KeyboardShortcutManager &keyboardShortcutManager,
                    MouseShortcutManager &mouseShortcutManager, InputTimer::Factory timers = InputTimer::qtTimers(),
                    QObject *parent = nullptr);
    ~EventTapManager() override;

    virtual void registerEventTap(bool userTriggered);
    virtual void deregisterEventTap();
    bool isEventTapRegistered() const { return m_isEventTapRegistered; }
    // A refused registration waits for its retry.
    bool isRetryPending() const { return m_retryTimer->isActive(); }

    // The hook's event handler: true = swallow.
    bool eventTapCallback(const InputEvent &event);
    bool shouldSwallowMouseEvent(const InputEvent &event, bool handleAsGlobal);
    bool shouldSwallowKeyEvent(const InputEvent &event, bool handleAsGlobal);

    const InputEvent &currentEvent() const { return m_currentEvent; }
    QString currentString() const { return m_currentString; }
    void setCurrentString(const QString &text);
    SpecialKeycode specialKeyCode() const { return m_specialKeyCode; }
    void setSpecialKeyCode(SpecialKeycode code);

    bool isRecording() const { return m_isRecording; }
    void setIsRecording(bool recording);
    // The window that keeps the focus while the keyboard is taken for recording (0: none).
    void setRecordingWindow(std::uintptr_t window) { m_recordingWindow = window; }
    std::optional<InputSource> savedInputSource() const { return m_savedInputSource; }

    // Routes the single keys and mouse buttons that rows are bound to (after bindings changed).
    void updateRoutedKeys();
    void updateRoutedMouseButtons();
    // Whether a key or button could be routed in addition to the bound ones (false when another
    // application holds it); the recorder asks before it binds one. Modifier keys always can.
    bool canRouteKey(std::uint16_t keyCode);
    bool canRouteMouseButton(int buttonNumber);

    KeyboardShortcutManager &keyboardShortcutManager() const { return m_keyboardShortcutManager; }
    MouseShortcutManager &mouseShortcutManager() const { return m_mouseShortcutManager; }

signals:
    void currentEventChanged();
    void currentStringChanged(const QString &text);
    void specialKeyCodeChanged(SpecialKeycode code);
    void isRecordingChanged(bool recording);
    // While recording: a mouse button went down somewhere (global position).
    void mousePressedWhileRecording(int buttonNumber, const QPoint &globalPosition);
    // Another application holds a key or button a shortcut is bound to.
    void grabRefused(const QString &description);

private:
    void setCurrentEvent(const InputEvent &event);
    void reportGrabFailures(const InputHook::GrabFailures &failures);
    static void playRefusalSound();

    InputHook &m_hook;
    KeyboardShortcutManager &m_keyboardShortcutManager;
    MouseShortcutManager &m_mouseShortcutManager;

    InputEvent m_currentEvent;
    QString m_currentString;
    SpecialKeycode m_specialKeyCode = SpecialKeycode::none;
    bool m_isRecording = false;
    bool m_isEventTapRegistered = false;
    std::unique_ptr<InputTimer> m_modifierOnlyHotkeyTimer;
    std::unique_ptr<InputTimer> m_retryTimer;
    std::optional<InputSource> m_savedInputSource;
    std::uintptr_t m_recordingWindow = 0;
};
