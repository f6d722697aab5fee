#pragma once

#include "platform/InputHook.h"

#include <xcb/xcb.h>

#include <map>
#include <memory>
#include <set>

class X11InputConnection;

// The input hook on X11. Routed keys and buttons, and hot keys, are passive grabs on the root window
// (with the Caps Lock and Num Lock variants) in synchronous mode: the server holds the event back
// until we answer, then either keeps it for us (swallowed) or replays it to the window it was meant
// for. Modifier keys are never grabbed; XInput 2 raw events report their presses and releases while
// the focused window still gets them. Nothing is grabbed or selected for any other key or button.
class X11InputHook final : public InputHook {
public:
    // `connection` may be null (no display): then nothing can be installed or grabbed.
    explicit X11InputHook(std::shared_ptr<X11InputConnection> connection);
    ~X11InputHook() override;

    bool install() override;
    void uninstall() override;
    bool isInstalled() const override { return m_installed; }

    void setEventHandler(EventHandler handler) override { m_eventHandler = std::move(handler); }
    void setHotKeyHandler(HotKeyHandler handler) override { m_hotKeyHandler = std::move(handler); }
    void setKeyActivityHandler(ActivityHandler handler) override { m_activityHandler = std::move(handler); }
    void setPointerPressHandler(PointerPressHandler handler) override { m_pointerPressHandler = std::move(handler); }

    GrabFailures setRoutedKeys(const std::set<std::uint16_t> &keyCodes) override;
    GrabFailures setRoutedMouseButtons(const std::set<int> &buttonNumbers) override;
    GrabStatus grabHotKey(const KeyCombination &combination) override;
    void ungrabHotKey(const KeyCombination &combination) override;

    bool grabKeyboard(std::uintptr_t nativeWindow) override;
    void ungrabKeyboard() override;
    bool isKeyboardGrabbed() const override { return m_keyboardGrabbed; }

private:
    static constexpr std::uint16_t kAnyModifier = XCB_MOD_MASK_ANY;

    void handleEvent(const xcb_generic_event_t *event);
    void handleKeyPress(const xcb_key_press_event_t *event);
    void handleKeyRelease(const xcb_key_release_event_t *event);
    void handleButtonPress(const xcb_button_press_event_t *event);
    void handleButtonRelease(const xcb_button_release_event_t *event);
    void handleRawEvent(const xcb_generic_event_t *event);

    InputEvent keyEvent(std::uint16_t keyCode, bool isPress, std::uint8_t xKey, std::uint16_t state,
                        xcb_timestamp_t time, int rootX, int rootY);
    void updateModifier(std::uint16_t keyCode, bool isPress);
    ModifierFlags::Flags currentModifierFlags() const;
    bool route(const InputEvent &event);
    void allow(std::uint8_t mode, xcb_timestamp_t time);

    // Grabs: the masks wanted per X key (kAnyModifier for routed keys) and the buttons wanted.
    std::map<std::uint8_t, std::set<std::uint16_t>> wantedKeyGrabs() const;
    // Brings the server's grabs in line with the wanted ones; returns the X keys (and masks) refused.
    std::map<std::uint8_t, std::set<std::uint16_t>> applyKeyGrabs();
    std::set<std::uint8_t> applyButtonGrabs();
    void selectRawEvents();
    void flush();

    std::shared_ptr<X11InputConnection> m_connection;
    EventHandler m_eventHandler;
    HotKeyHandler m_hotKeyHandler;
    ActivityHandler m_activityHandler;
    PointerPressHandler m_pointerPressHandler;

    bool m_installed = false;
    bool m_keyboardGrabbed = false;

    std::set<std::uint16_t> m_routedKeys;
    std::set<int> m_routedButtons;
    std::set<KeyCombination> m_hotKeys;

    std::map<std::uint8_t, std::set<std::uint16_t>> m_keyGrabs; // held on the server
    std::set<std::uint8_t> m_buttonGrabs;                       // held on the server (X buttons)

    std::set<std::uint16_t> m_pressedModifiers;           // virtual key codes of held modifier keys
    std::set<std::uint8_t> m_heldKeys;                    // X keys whose press we saw, not yet released
    std::map<std::uint8_t, KeyCombination> m_heldHotKeys; // X key -> the hot key it fired
    std::set<std::uint8_t> m_swallowedKeys;               // routed X keys whose press we kept
    std::set<std::uint8_t> m_swallowedButtons;            // X buttons whose press we kept
};
