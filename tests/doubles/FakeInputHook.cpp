/*
 * Grabs succeed unless the test listed the key, button or combination as held elsewhere. The
 * test-side methods hand events to whichever handlers the code under test installed, and do
 * nothing when none is set.
 */
#include "FakeInputHook.h"

bool FakeInputHook::install()
{
    ++installCalls;
    if (installRefused)
        return false;
    m_installed = true;
    return true;
}

InputHook::GrabFailures FakeInputHook::setRoutedKeys(const std::set<std::uint16_t> &keyCodes)
{
    GrabFailures failures;
    // Each call replaces the routed set rather than adding to it; refused codes are left out and
    // reported with the heldByAnotherClient status.
    routedKeys.clear();
    for (const auto code : keyCodes) {
        if (keysHeldElsewhere.count(code))
            failures.push_back({GrabFailure::Kind::key, code, 0, -1, GrabStatus::heldByAnotherClient});
        else
            routedKeys.insert(code);
    }
    return failures;
}

InputHook::GrabFailures FakeInputHook::setRoutedMouseButtons(const std::set<int> &buttonNumbers)
{
    GrabFailures failures;
    routedButtons.clear();
    for (const int button : buttonNumbers) {
        if (buttonsHeldElsewhere.count(button))
            failures.push_back({GrabFailure::Kind::mouseButton, 0, 0, button, GrabStatus::heldByAnotherClient});
        else
            routedButtons.insert(button);
    }
    return failures;
}

InputHook::GrabStatus FakeInputHook::grabHotKey(const KeyCombination &combination)
{
    // A refused combination is not added, so a later pressHotKey() on it returns false.
    if (heldElsewhere.count(combination))
        return GrabStatus::heldByAnotherClient;
    hotKeys.insert(combination);
    return GrabStatus::ok;
}

bool FakeInputHook::grabKeyboard(std::uintptr_t nativeWindow)
{
    // The call is counted even when it is refused, and a refusal leaves the earlier grab window
    // untouched.
    ++grabKeyboardCalls;
    if (keyboardGrabRefused)
        return false;
    keyboardGrabbed = true;
    keyboardGrabWindow = nativeWindow;
    return true;
}

bool FakeInputHook::deliver(const InputEvent &event)
{
    return m_eventHandler ? m_eventHandler(event) : false;
}

bool FakeInputHook::pressHotKey(const KeyCombination &combination, bool isKeyDown)
{
    if (!hotKeys.count(combination) || !m_hotKeyHandler)
        return false;
    m_hotKeyHandler(combination, isKeyDown);
    return true;
}

void FakeInputHook::keyActivity()
{
    if (m_activityHandler)
        m_activityHandler();
}

void FakeInputHook::pointerPress(int buttonNumber, const QPoint &position)
{
    if (m_pointerPressHandler)
        m_pointerPressHandler(buttonNumber, position);
}
