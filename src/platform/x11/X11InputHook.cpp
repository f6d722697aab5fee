#include "platform/x11/X11InputHook.h"

#include "platform/x11/X11InputConnection.h"
#include "platform/x11/X11KeyCodeTable.h"
#include "platform/x11/XcbReply.h"

#include <xcb/xinput.h>

#include <utility>
#include <vector>

namespace {
constexpr std::uint8_t kBadAccess = 10;
constexpr std::uint16_t kEffectiveModifiers = X11KeyCodeTable::kShiftMask | X11KeyCodeTable::kControlMask |
                                              X11KeyCodeTable::kMod1Mask | X11KeyCodeTable::kMod4Mask;
} // namespace

std::unique_ptr<InputHook> InputHook::create()
{
    return std::make_unique<X11InputHook>(X11InputConnection::shared());
}

X11InputHook::X11InputHook(std::shared_ptr<X11InputConnection> connection) : m_connection(std::move(connection))
{
    if (m_connection)
        m_connection->setListener([this](const xcb_generic_event_t *event) { handleEvent(event); });
}

X11InputHook::~X11InputHook()
{
    if (!m_connection)
        return;
    m_connection->setListener({});
    ungrabKeyboard();
    m_hotKeys.clear();
    uninstall();
    applyKeyGrabs();
    flush();
}

void X11InputHook::flush()
{
    if (!m_connection)
        return;
    // Writing may read waiting events into xcb's queue, past the socket notifier: look at the queue
    // from the event loop (a lost wake-up left key events unread until the next key arrived).
    xcb_flush(m_connection->connection());
    m_connection->scheduleDrain();
}

bool X11InputHook::install()
{
    if (m_installed)
        return true;
    if (!m_connection || m_connection->isBroken() || m_connection->xinputOpcode() == 0)
        return false;
    m_installed = true;
    selectRawEvents();
    applyKeyGrabs();
    applyButtonGrabs();
    flush();
    return true;
}

void X11InputHook::uninstall()
{
    if (!m_installed)
        return;
    m_installed = false;
    m_pressedModifiers.clear();
    selectRawEvents();
    applyKeyGrabs();
    applyButtonGrabs();
    flush();
}

void X11InputHook::selectRawEvents()
{
    if (!m_connection || m_connection->xinputOpcode() == 0)
        return;
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, 0};
    if (m_installed)
        mask.mask |= XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE;
    if (m_keyboardGrabbed)
        mask.mask |= XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS;
    xcb_input_xi_select_events(m_connection->connection(), m_connection->root(), 1, &mask.head);
}

std::map<std::uint8_t, std::set<std::uint16_t>> X11InputHook::wantedKeyGrabs() const
{
    std::map<std::uint8_t, std::set<std::uint16_t>> wanted;
    if (m_installed) {
        for (const auto keyCode : m_routedKeys) {
            if (X11KeyCodeTable::isModifierKey(keyCode))
                continue;
            for (const auto xKey : X11KeyCodeTable::xKeyCodes(keyCode))
                wanted[xKey].insert(kAnyModifier);
        }
    }
    for (const auto &combination : m_hotKeys) {
        for (const auto xKey : X11KeyCodeTable::xKeyCodes(combination.keyCode))
            wanted[xKey].insert(X11KeyCodeTable::xModifierMask(combination.modifierFlags));
    }
    return wanted;
}

std::map<std::uint8_t, std::set<std::uint16_t>> X11InputHook::applyKeyGrabs()
{
    std::map<std::uint8_t, std::set<std::uint16_t>> refused;
    if (!m_connection || m_connection->isBroken())
        return refused;
    xcb_connection_t *c = m_connection->connection();
    const xcb_window_t root = m_connection->root();
    const auto wanted = wantedKeyGrabs();

    struct Pending {
        std::uint8_t xKey;
        std::uint16_t mask;
        xcb_void_cookie_t cookie;
    };
    std::vector<Pending> pending;

    std::set<std::uint8_t> keys;
    for (const auto &[xKey, masks] : m_keyGrabs)
        keys.insert(xKey);
    for (const auto &[xKey, masks] : wanted)
        keys.insert(xKey);

    for (const auto xKey : keys) {
        const auto wantedIt = wanted.find(xKey);
        const std::set<std::uint16_t> wantedMasks =
            wantedIt == wanted.end() ? std::set<std::uint16_t>{} : wantedIt->second;
        const auto heldIt = m_keyGrabs.find(xKey);
        if (heldIt != m_keyGrabs.end() && heldIt->second == wantedMasks)
            continue;
        // One key's grabs are redone together: a grab with any modifier replaces ours on that key.
        if (heldIt != m_keyGrabs.end())
            xcb_ungrab_key(c, xKey, root, kAnyModifier);
        if (wantedMasks.empty()) {
            m_keyGrabs.erase(xKey);
            continue;
        }
        m_keyGrabs[xKey] = wantedMasks;
        if (wantedMasks.count(kAnyModifier)) {
            pending.push_back(
                {xKey, kAnyModifier,
                 xcb_grab_key_checked(c, 0, root, kAnyModifier, xKey, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC)});
            continue;
        }
        // A hot key is always ours: grabbed without freezing the keyboard, so nothing waits for us
        // (not even when this process is stopped).
        for (const auto mask : wantedMasks) {
            for (const auto variant : X11KeyCodeTable::lockVariants()) {
                pending.push_back({xKey, mask,
                                   xcb_grab_key_checked(c, 0, root, static_cast<std::uint16_t>(mask | variant), xKey,
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
            }
        }
    }
    for (const auto &p : pending) {
        XcbError error(xcb_request_check(c, p.cookie));
        if (error)
            refused[p.xKey].insert(p.mask);
    }
    if (!pending.empty())
        m_connection->scheduleDrain();
    return refused;
}

std::set<std::uint8_t> X11InputHook::applyButtonGrabs()
{
    std::set<std::uint8_t> refused;
    if (!m_connection || m_connection->isBroken())
        return refused;
    xcb_connection_t *c = m_connection->connection();
    const xcb_window_t root = m_connection->root();
    std::set<std::uint8_t> wanted;
    if (m_installed) {
        for (const int button : m_routedButtons) {
            if (button < 1)
                continue;
            if (const auto xButton = X11KeyCodeTable::xButton(button))
                wanted.insert(*xButton);
        }
    }
    for (const auto xButton : m_buttonGrabs) {
        if (!wanted.count(xButton))
            xcb_ungrab_button(c, xButton, root, kAnyModifier);
    }
    std::vector<std::pair<std::uint8_t, xcb_void_cookie_t>> pending;
    for (const auto xButton : wanted) {
        if (m_buttonGrabs.count(xButton))
            continue;
        pending.emplace_back(
            xButton, xcb_grab_button_checked(c, 0, root, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE,
                                             XCB_GRAB_MODE_SYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, xButton,
                                             kAnyModifier));
    }
    m_buttonGrabs = wanted;
    for (const auto &[xButton, cookie] : pending) {
        XcbError error(xcb_request_check(c, cookie));
        if (error) {
            refused.insert(xButton);
            m_buttonGrabs.erase(xButton);
        }
    }
    if (!pending.empty())
        m_connection->scheduleDrain();
    return refused;
}

InputHook::GrabFailures X11InputHook::setRoutedKeys(const std::set<std::uint16_t> &keyCodes)
{
    GrabFailures failures;
    m_routedKeys = keyCodes;
    if (!m_connection)
        return failures;
    const auto refused = applyKeyGrabs();
    flush();
    for (const auto keyCode : keyCodes) {
        if (X11KeyCodeTable::isModifierKey(keyCode))
            continue;
        const auto xKeys = X11KeyCodeTable::xKeyCodes(keyCode);
        GrabFailure failure{GrabFailure::Kind::key, keyCode, 0, -1, GrabStatus::ok};
        if (xKeys.empty())
            failure.status = GrabStatus::notOnKeyboard;
        for (const auto xKey : xKeys) {
            const auto it = refused.find(xKey);
            if (it != refused.end() && it->second.count(kAnyModifier))
                failure.status = GrabStatus::heldByAnotherClient;
        }
        if (failure.status != GrabStatus::ok)
            failures.push_back(failure);
    }
    return failures;
}

InputHook::GrabFailures X11InputHook::setRoutedMouseButtons(const std::set<int> &buttonNumbers)
{
    GrabFailures failures;
    m_routedButtons = buttonNumbers;
    if (!m_connection)
        return failures;
    const auto refused = applyButtonGrabs();
    flush();
    for (const int button : buttonNumbers) {
        const auto xButton = X11KeyCodeTable::xButton(button);
        GrabFailure failure{GrabFailure::Kind::mouseButton, 0, 0, button, GrabStatus::ok};
        if (!xButton || button < 1)
            failure.status = GrabStatus::notOnKeyboard;
        else if (refused.count(*xButton))
            failure.status = GrabStatus::heldByAnotherClient;
        if (failure.status != GrabStatus::ok)
            failures.push_back(failure);
    }
    return failures;
}

InputHook::GrabStatus X11InputHook::grabHotKey(const KeyCombination &combination)
{
    if (!m_connection || m_connection->isBroken())
        return GrabStatus::unavailable;
    const auto xKeys = X11KeyCodeTable::xKeyCodes(combination.keyCode);
    if (xKeys.empty())
        return GrabStatus::notOnKeyboard;
    m_hotKeys.insert(combination);
    const auto refused = applyKeyGrabs();
    const auto mask = X11KeyCodeTable::xModifierMask(combination.modifierFlags);
    for (const auto xKey : xKeys) {
        const auto it = refused.find(xKey);
        if (it != refused.end() && (it->second.count(mask) || it->second.count(kAnyModifier))) {
            // Keep nothing of a combination someone else holds.
            m_hotKeys.erase(combination);
            applyKeyGrabs();
            flush();
            return GrabStatus::heldByAnotherClient;
        }
    }
    flush();
    return GrabStatus::ok;
}

void X11InputHook::ungrabHotKey(const KeyCombination &combination)
{
    if (!m_hotKeys.erase(combination))
        return;
    applyKeyGrabs();
    flush();
}

bool X11InputHook::grabKeyboard(std::uintptr_t nativeWindow)
{
    if (!m_connection || m_connection->isBroken())
        return false;
    if (m_keyboardGrabbed)
        return true;
    xcb_connection_t *c = m_connection->connection();
    const xcb_window_t window = nativeWindow ? static_cast<xcb_window_t>(nativeWindow) : m_connection->root();
    XcbReply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
    m_connection->scheduleDrain();
    if (!reply || reply->status != XCB_GRAB_STATUS_SUCCESS) {
        // The window may not be mapped yet (or is gone): fall back to the root window.
        if (window == m_connection->root())
            return false;
        reply.reset(xcb_grab_keyboard_reply(
            c,
            xcb_grab_keyboard(c, 0, m_connection->root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr));
        if (!reply || reply->status != XCB_GRAB_STATUS_SUCCESS)
            return false;
    }
    m_keyboardGrabbed = true;
    m_heldKeys.clear();
    selectRawEvents();
    flush();
    return true;
}

void X11InputHook::ungrabKeyboard()
{
    if (!m_keyboardGrabbed)
        return;
    m_keyboardGrabbed = false;
    if (!m_connection)
        return;
    xcb_ungrab_keyboard(m_connection->connection(), XCB_CURRENT_TIME);
    m_heldKeys.clear();
    selectRawEvents();
    flush();
}

void X11InputHook::allow(std::uint8_t mode, xcb_timestamp_t time)
{
    xcb_allow_events(m_connection->connection(), mode, time);
    flush();
}

void X11InputHook::handleEvent(const xcb_generic_event_t *event)
{
    switch (event->response_type & 0x7f) {
    case XCB_KEY_PRESS:
        handleKeyPress(reinterpret_cast<const xcb_key_press_event_t *>(event));
        break;
    case XCB_KEY_RELEASE:
        handleKeyRelease(reinterpret_cast<const xcb_key_release_event_t *>(event));
        break;
    case XCB_BUTTON_PRESS:
        handleButtonPress(reinterpret_cast<const xcb_button_press_event_t *>(event));
        break;
    case XCB_BUTTON_RELEASE:
        handleButtonRelease(reinterpret_cast<const xcb_button_release_event_t *>(event));
        break;
    case XCB_GE_GENERIC:
        handleRawEvent(event);
        break;
    default:
        break;
    }
}

void X11InputHook::updateModifier(std::uint16_t keyCode, bool isPress)
{
    if (isPress)
        m_pressedModifiers.insert(keyCode);
    else
        m_pressedModifiers.erase(keyCode);
}

ModifierFlags::Flags X11InputHook::currentModifierFlags() const
{
    ModifierFlags::Flags flags = ModifierFlags::nonCoalesced;
    for (const auto keyCode : m_pressedModifiers)
        flags |= X11KeyCodeTable::flagOfModifierKey(keyCode);
    if (m_connection && m_connection->keymap().capsLockOn())
        flags |= ModifierFlags::capsLock;
    return flags;
}

InputEvent X11InputHook::keyEvent(std::uint16_t keyCode, bool isPress, std::uint8_t xKey, std::uint16_t state,
                                  xcb_timestamp_t time, int rootX, int rootY)
{
    InputEvent event;
    event.keyCode = keyCode;
    event.timestamp = time / 1000.0;
    event.location = QPoint(rootX, rootY);
    if (X11KeyCodeTable::isModifierKey(keyCode)) {
        updateModifier(keyCode, isPress);
        event.type = InputEventType::flagsChanged;
        event.modifierFlags = currentModifierFlags();
        event.modifierKeyDown = isPress;
        return event;
    }
    event.type = isPress ? InputEventType::keyDown : InputEventType::keyUp;
    event.modifierFlags = X11KeyCodeTable::flagsFromXState(state);
    // Keys that type nothing (function keys, arrows) have empty texts, as key events do elsewhere.
    const auto &keymap = m_connection->keymap();
    event.characters = keymap.text(xKey, state).value_or(QString());
    event.charactersIgnoringModifiers =
        keymap.text(xKey, state & (X11KeyCodeTable::kShiftMask | X11KeyCodeTable::kLockMask | 0x6000))
            .value_or(QString());
    return event;
}

bool X11InputHook::route(const InputEvent &event)
{
    return m_eventHandler ? m_eventHandler(event) : false;
}

void X11InputHook::handleKeyPress(const xcb_key_press_event_t *e)
{
    const std::uint8_t xKey = e->detail;
    const bool repeat = m_heldKeys.count(xKey) > 0;
    m_heldKeys.insert(xKey);
    const auto keyCode = X11KeyCodeTable::keyCode(xKey);

    if (m_keyboardGrabbed) {
        // Recording: every key belongs to the recorder.
        if (!keyCode)
            return;
        InputEvent event = keyEvent(*keyCode, true, xKey, e->state, e->time, e->root_x, e->root_y);
        event.isARepeat = repeat;
        route(event);
        return;
    }

    if (keyCode && X11KeyCodeTable::isModifierKey(*keyCode)) {
        // Only while a key of ours is held (our grab is active) do modifiers come this way; the
        // server then sends us no raw events, so this is the modifier change.
        route(keyEvent(*keyCode, true, xKey, e->state, e->time, e->root_x, e->root_y));
        // Never leave the keyboard frozen (a no-op unless a grab of ours froze it for this key).
        allow(XCB_ALLOW_REPLAY_KEYBOARD, e->time);
        return;
    }
    if (keyCode) {
        const KeyCombination combination{*keyCode, X11KeyCodeTable::flagsFromXState(e->state & kEffectiveModifiers) &
                                                       ModifierFlags::combinationMask};
        if (m_hotKeys.count(combination)) {
            allow(XCB_ALLOW_ASYNC_KEYBOARD, e->time);
            if (repeat)
                return;
            m_heldHotKeys[xKey] = combination;
            if (m_hotKeyHandler)
                m_hotKeyHandler(combination, true);
            return;
        }
        if (m_installed && m_routedKeys.count(*keyCode)) {
            InputEvent event = keyEvent(*keyCode, true, xKey, e->state, e->time, e->root_x, e->root_y);
            event.isARepeat = repeat;
            m_connection->watchdog().decisionStarted();
            bool swallow = route(event) || m_swallowedKeys.count(xKey);
            // Too late: the watchdog has handed the key to the window already.
            if (!m_connection->watchdog().decisionFinished())
                swallow = false;
            if (swallow) {
                m_swallowedKeys.insert(xKey);
                allow(XCB_ALLOW_ASYNC_KEYBOARD, e->time);
            } else {
                m_heldKeys.erase(xKey);
                allow(XCB_ALLOW_REPLAY_KEYBOARD, e->time);
            }
            return;
        }
    }
    // A grab of ours that nothing asks for any more (or a key pressed while another was kept):
    // hand it to the window it was meant for when the server still holds it.
    m_heldKeys.erase(xKey);
    allow(XCB_ALLOW_REPLAY_KEYBOARD, e->time);
}

void X11InputHook::handleKeyRelease(const xcb_key_release_event_t *e)
{
    const std::uint8_t xKey = e->detail;
    m_heldKeys.erase(xKey);
    const auto keyCode = X11KeyCodeTable::keyCode(xKey);

    if (m_keyboardGrabbed) {
        if (keyCode)
            route(keyEvent(*keyCode, false, xKey, e->state, e->time, e->root_x, e->root_y));
        return;
    }
    if (keyCode && X11KeyCodeTable::isModifierKey(*keyCode)) {
        route(keyEvent(*keyCode, false, xKey, e->state, e->time, e->root_x, e->root_y));
        return;
    }
    if (const auto it = m_heldHotKeys.find(xKey); it != m_heldHotKeys.end()) {
        const KeyCombination combination = it->second;
        m_heldHotKeys.erase(it);
        if (m_hotKeyHandler)
            m_hotKeyHandler(combination, false);
        return;
    }
    if (m_swallowedKeys.erase(xKey) && keyCode)
        route(keyEvent(*keyCode, false, xKey, e->state, e->time, e->root_x, e->root_y));
}

void X11InputHook::handleButtonPress(const xcb_button_press_event_t *e)
{
    const auto button = X11KeyCodeTable::buttonNumber(e->detail);
    if (!m_installed || !button || !m_routedButtons.count(*button)) {
        allow(XCB_ALLOW_REPLAY_POINTER, e->time);
        return;
    }
    InputEvent event;
    event.type = *button == 1 ? InputEventType::rightMouseDown : InputEventType::otherMouseDown;
    event.buttonNumber = *button;
    event.modifierFlags = X11KeyCodeTable::flagsFromXState(e->state);
    event.timestamp = e->time / 1000.0;
    event.location = QPoint(e->root_x, e->root_y);
    m_connection->watchdog().decisionStarted();
    const bool swallow = route(event);
    const bool inTime = m_connection->watchdog().decisionFinished();
    if (swallow && inTime) {
        m_swallowedButtons.insert(e->detail);
        allow(XCB_ALLOW_ASYNC_POINTER, e->time);
    } else {
        allow(XCB_ALLOW_REPLAY_POINTER, e->time);
    }
}

void X11InputHook::handleButtonRelease(const xcb_button_release_event_t *e)
{
    // Only the release of a press we kept comes here (the grab lasts until then); it is ours already.
    if (!m_swallowedButtons.erase(e->detail))
        return;
    const auto button = X11KeyCodeTable::buttonNumber(e->detail);
    if (!button)
        return;
    InputEvent event;
    event.type = *button == 1 ? InputEventType::rightMouseUp : InputEventType::otherMouseUp;
    event.buttonNumber = *button;
    event.modifierFlags = X11KeyCodeTable::flagsFromXState(e->state);
    event.timestamp = e->time / 1000.0;
    event.location = QPoint(e->root_x, e->root_y);
    route(event);
}

void X11InputHook::handleRawEvent(const xcb_generic_event_t *event)
{
    const auto *ge = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
    if (m_connection->xinputOpcode() == 0 || ge->extension != m_connection->xinputOpcode())
        return;
    switch (ge->event_type) {
    case XCB_INPUT_RAW_KEY_PRESS:
    case XCB_INPUT_RAW_KEY_RELEASE: {
        if (!m_installed)
            return;
        const auto *raw = reinterpret_cast<const xcb_input_raw_key_press_event_t *>(event);
        const bool isPress = ge->event_type == XCB_INPUT_RAW_KEY_PRESS;
        if (isPress && (raw->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT))
            return;
        const auto keyCode =
            raw->detail <= 255 ? X11KeyCodeTable::keyCode(static_cast<std::uint8_t>(raw->detail)) : std::nullopt;
        if (keyCode && X11KeyCodeTable::isModifierKey(*keyCode)) {
            if (m_keyboardGrabbed) {
                updateModifier(*keyCode, isPress); // the grab's own events route it
                return;
            }
            InputEvent e = keyEvent(*keyCode, isPress, static_cast<std::uint8_t>(raw->detail), 0, raw->time, 0, 0);
            route(e);
            return;
        }
        if (!m_keyboardGrabbed && m_activityHandler)
            m_activityHandler();
        return;
    }
    case XCB_INPUT_RAW_BUTTON_PRESS: {
        if (!m_keyboardGrabbed || !m_pointerPressHandler)
            return;
        const auto *raw = reinterpret_cast<const xcb_input_raw_button_press_event_t *>(event);
        const auto button =
            raw->detail <= 255 ? X11KeyCodeTable::buttonNumber(static_cast<std::uint8_t>(raw->detail)) : std::nullopt;
        if (!button)
            return;
        xcb_connection_t *c = m_connection->connection();
        XcbReply<xcb_query_pointer_reply_t> pointer(
            xcb_query_pointer_reply(c, xcb_query_pointer(c, m_connection->root()), nullptr));
        m_connection->scheduleDrain();
        m_pointerPressHandler(*button, pointer ? QPoint(pointer->root_x, pointer->root_y) : QPoint());
        return;
    }
    default:
        return;
    }
}
