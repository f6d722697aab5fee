#pragma once

#include "platform/InputEvent.h"
#include "platform/KeyCombination.h"

#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

// The session-wide input hook: sees the key and mouse events that concern our shortcuts in every
// application, and keeps from the focused window the ones we handle.
//
// Only what is asked for is intercepted: the plain keys and mouse buttons given to setRoutedKeys()
// and setRoutedMouseButtons() reach the event handler first, which answers whether to swallow the
// event or let it through to the window it was meant for; hot-key combinations given to grabHotKey()
// are always swallowed and reported to the hot-key handler. Modifier keys are only observed: their
// changes reach the event handler as flagsChanged events while the key still reaches the window.
// Nothing else is seen, except that a key went down or up somewhere (no key code) and, while the
// keyboard is grabbed, that a mouse button went down somewhere.
class InputHook {
public:
    enum class GrabStatus {
        ok,
        heldByAnotherClient, // another application already has this key or button
        notOnKeyboard,       // the key code has no key on this keyboard / in the translation table
        unavailable,         // no window system connection
    };

    struct GrabFailure {
        enum class Kind { key, mouseButton, hotKey } kind = Kind::key;
        std::uint16_t keyCode = 0;
        ModifierFlags::Flags modifierFlags = 0;
        int buttonNumber = -1;
        GrabStatus status = GrabStatus::ok;
    };
    using GrabFailures = std::vector<GrabFailure>;

    // Returns true to swallow the event. Called on the GUI thread, synchronously while the key or
    // button is held back from the other application, so it must answer at once. Observed-only events
    // (modifier changes, events of an active keyboard grab's releases) ignore the answer.
    using EventHandler = std::function<bool(const InputEvent &event)>;
    using HotKeyHandler = std::function<void(const KeyCombination &combination, bool isKeyDown)>;
    using ActivityHandler = std::function<void()>;
    using PointerPressHandler = std::function<void(int buttonNumber, const QPoint &globalPosition)>;

    virtual ~InputHook() = default;

    // Starts observing modifier keys and routing the routed keys and buttons. False when the session
    // offers no way to do so (no display, no XInput 2.2); then nothing is intercepted but hot keys.
    virtual bool install() = 0;
    // Stops observing and releases the routed keys and buttons (hot keys stay).
    virtual void uninstall() = 0;
    virtual bool isInstalled() const = 0;

    virtual void setEventHandler(EventHandler handler) = 0;
    virtual void setHotKeyHandler(HotKeyHandler handler) = 0;
    virtual void setKeyActivityHandler(ActivityHandler handler) = 0;
    virtual void setPointerPressHandler(PointerPressHandler handler) = 0;

    // Replaces the set of routed plain keys (virtual key codes; modifier keys are ignored) and mouse
    // buttons (1 and up; the primary button is never routed). Returns what could not be grabbed.
    virtual GrabFailures setRoutedKeys(const std::set<std::uint16_t> &keyCodes) = 0;
    virtual GrabFailures setRoutedMouseButtons(const std::set<int> &buttonNumbers) = 0;

    virtual GrabStatus grabHotKey(const KeyCombination &combination) = 0;
    virtual void ungrabHotKey(const KeyCombination &combination) = 0;

    // Every key of the keyboard goes to the event handler until ungrabKeyboard() (while a shortcut is
    // being recorded). `nativeWindow` is the window that keeps the focus meanwhile (0: none).
    virtual bool grabKeyboard(std::uintptr_t nativeWindow) = 0;
    virtual void ungrabKeyboard() = 0;
    virtual bool isKeyboardGrabbed() const = 0;

    // The session's own implementation (X11); without a display it installs nothing.
    static std::unique_ptr<InputHook> create();
};
