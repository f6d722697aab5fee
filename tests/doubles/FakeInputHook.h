#pragma once

#include "platform/InputHook.h"

#include <map>

// An input hook that records what was asked of it and lets a test deliver events as the session
// would. Grabs of combinations, keys and buttons listed in `heldElsewhere*` are refused.
class FakeInputHook final : public InputHook {
public:
    bool install() override;
    void uninstall() override { m_installed = false; }
    bool isInstalled() const override { return m_installed; }

    void setEventHandler(EventHandler handler) override { m_eventHandler = std::move(handler); }
    void setHotKeyHandler(HotKeyHandler handler) override { m_hotKeyHandler = std::move(handler); }
    void setKeyActivityHandler(ActivityHandler handler) override { m_activityHandler = std::move(handler); }
    void setPointerPressHandler(PointerPressHandler handler) override { m_pointerPressHandler = std::move(handler); }

    GrabFailures setRoutedKeys(const std::set<std::uint16_t> &keyCodes) override;
    GrabFailures setRoutedMouseButtons(const std::set<int> &buttonNumbers) override;
    GrabStatus grabHotKey(const KeyCombination &combination) override;
    void ungrabHotKey(const KeyCombination &combination) override { hotKeys.erase(combination); }

    bool grabKeyboard(std::uintptr_t nativeWindow) override;
    void ungrabKeyboard() override { keyboardGrabbed = false; }
    bool isKeyboardGrabbed() const override { return keyboardGrabbed; }

    // Delivers an event as the hook would: routed keys, buttons, modifier changes and, while the
    // keyboard is taken, every key. Returns the handler's answer (true = kept from the window).
    bool deliver(const InputEvent &event);
    // A hot key going down or up; false when it is not grabbed.
    bool pressHotKey(const KeyCombination &combination, bool isKeyDown);
    void keyActivity();
    void pointerPress(int buttonNumber, const QPoint &position);

    bool installRefused = false;
    bool keyboardGrabRefused = false;
    std::set<KeyCombination> heldElsewhere;
    std::set<std::uint16_t> keysHeldElsewhere;
    std::set<int> buttonsHeldElsewhere;

    bool keyboardGrabbed = false;
    std::uintptr_t keyboardGrabWindow = 0;
    int installCalls = 0;
    int grabKeyboardCalls = 0;
    std::set<std::uint16_t> routedKeys;
    std::set<int> routedButtons;
    std::set<KeyCombination> hotKeys;

private:
    bool m_installed = false;
    EventHandler m_eventHandler;
    HotKeyHandler m_hotKeyHandler;
    ActivityHandler m_activityHandler;
    PointerPressHandler m_pointerPressHandler;
};
