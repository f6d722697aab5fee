/*
 * Owns the input hook's event callback and decides, for each key and mouse event, whether it is
 * swallowed or passed on. Outside recording, events go to the keyboard and mouse shortcut managers
 * as global or local shortcuts. While recording, key events become the recorder's display string
 * and special key code, which are published through change signals. It also installs and removes
 * the hook, and it retries installation while an accessibility warning is active. It keeps the
 * hook's grabbed keys and mouse buttons in step with the shortcuts, and it switches the input
 * source and keyboard grab around recording.
 */
#include "input/EventTapManager.h"

#include "core/LogManager.h"
#include "core/alerts/AlertHooks.h"
#include "core/store/DefaultUserShortcut.h"
#include "core/store/ManagedObjectContext.h"
#include "core/store/UserShortcut.h"
#include "input/CarbonHelpers.h"
#include "input/DatabaseHelpers.h"
#include "input/InputHooks.h"
#include "input/InputPlatform.h"
#include "input/KeyboardShortcutManager.h"
#include "input/MouseShortcutManager.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <set>

namespace {

void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}

// Unknown raw values and SpecialKeycode::none both give none, so only real special keys are caught
// during recording.
std::optional<SpecialKeycode> specialKeycode(std::uint16_t keyCode)
{
    const auto code = fromRawValue<SpecialKeycode>(keyCode);
    if (!code || *code == SpecialKeycode::none)
        return std::nullopt;
    return code;
}

// Any status other than heldByAnotherClient is reported as "not on this keyboard". A mouse failure
// names the button number and a key failure the key's display string, for example "mouse button 4
// is held by another application".
QString describe(const InputHook::GrabFailure &failure)
{
    const QString reason = failure.status == InputHook::GrabStatus::heldByAnotherClient
                               ? QStringLiteral("held by another application")
                               : QStringLiteral("not on this keyboard");
    if (failure.kind == InputHook::GrabFailure::Kind::mouseButton)
        return QStringLiteral("mouse button ") + QString::number(failure.buttonNumber) + QStringLiteral(" is ") +
               reason;
    return QStringLiteral("key ") + CarbonHelpers::keyCodeDisplayString(failure.keyCode) + QStringLiteral(" is ") +
           reason;
}

} // namespace

namespace {
// Modifier codes 54 to 63 are never routed, and a missing key set gives an empty set.
std::set<std::uint16_t> routableKeys(const std::optional<std::set<std::uint16_t>> &keysSet)
{
    std::set<std::uint16_t> keys;
    if (keysSet) {
        for (const auto code : *keysSet) {
            if (!CarbonHelpers::isModifierKeyCode(code))
                keys.insert(code);
        }
    }
    return keys;
}

// Only button numbers of 1 or more count; rows with a lower button number are skipped.
std::set<int> boundButtons(ManagedObjectContext &context)
{
    std::set<int> buttons;
    for (const auto &row : DatabaseHelpers::getAllUserShortcuts(context)) {
        // Saved bindings only: an unsaved button is the recorder's, not yet a shortcut.
        if (row->mouseEventMouseButton() >= 1 && !row->hasChanges())
            buttons.insert(row->mouseEventMouseButton());
    }
    return buttons;
}
} // namespace

// Built on the first call from the platform hook and the two shared shortcut managers. Its
// constructor tries to register the hook right away.
EventTapManager &EventTapManager::shared()
{
    static EventTapManager manager(InputPlatform::hook(), KeyboardShortcutManager::shared(),
                                   MouseShortcutManager::shared());
    return manager;
}

EventTapManager::EventTapManager(InputHook &hook, KeyboardShortcutManager &keyboardShortcutManager,
                                 MouseShortcutManager &mouseShortcutManager, InputTimer::Factory timers,
                                 QObject *parent)
    : QObject(parent), m_hook(hook), m_keyboardShortcutManager(keyboardShortcutManager),
      m_mouseShortcutManager(mouseShortcutManager)
{
    using std::chrono::milliseconds;
    // Fires with m_currentEvent, the last key event stored. Each later key event either stops this
    // timer or starts it again, so that event is the modifier press that last started it.
    m_modifierOnlyHotkeyTimer =
        timers(milliseconds(10), [this] { m_keyboardShortcutManager.handleGlobalKeyPressed(m_currentEvent); });
    // The retry takes the path that is not user-triggered, so it is skipped again while the
    // warning is still active.
    m_retryTimer = timers(milliseconds(2000), [this] {
        log(LogLevel::warning,
            QStringLiteral("EventTapManager.registerEventTap() - Retrying event tap registration after delay"));
        registerEventTap(false);
    });

    // A true return from this handler swallows the event; false lets it pass on.
    m_hook.setEventHandler([this](const InputEvent &event) { return eventTapCallback(event); });
    // Any other key cancels a pending modifier hand-over, as a key event would.
    m_hook.setKeyActivityHandler([this] { m_modifierOnlyHotkeyTimer->stop(); });
    // Presses are forwarded only while recording; at other times this handler does nothing.
    m_hook.setPointerPressHandler([this](int button, const QPoint &position) {
        if (m_isRecording)
            emit mousePressedWhileRecording(button, position);
    });
    // Routed keys follow the shortcut manager's key set. Routed mouse buttons are refreshed on
    // each save of its view context, because boundButtons counts only saved rows.
    connect(&m_keyboardShortcutManager, &KeyboardShortcutManager::keysSetChanged, this,
            &EventTapManager::updateRoutedKeys);
    connect(&m_keyboardShortcutManager.viewContext(), &ManagedObjectContext::didSave, this,
            &EventTapManager::updateRoutedMouseButtons);

    // The handlers are set before registering, so the hook has them from its first event.
    registerEventTap(false);
}

EventTapManager::~EventTapManager()
{
    // The timer is stopped and the hook's callbacks are cleared before the keyboard grab is
    // released, so the hook has nothing left to call into this object.
    m_modifierOnlyHotkeyTimer->stop();
    m_hook.setEventHandler({});
    m_hook.setKeyActivityHandler({});
    m_hook.setPointerPressHandler({});
    m_hook.ungrabKeyboard();
}

void EventTapManager::registerEventTap(bool userTriggered)
{
    log(LogLevel::info, QStringLiteral("EventTapManager.registerEventTap()"));
    // A user-triggered call goes ahead despite the warning. Any other call schedules a retry and
    // returns.
    if (InputServices::accessibilityWarningActive()) {
        if (!userTriggered) {
            log(LogLevel::warning,
                QStringLiteral("EventTapManager.registerEventTap() - Accessibility warning is active, "
                               "skipping event tap registration"));
            // One retry pending at a time, however often registration is asked for.
            if (!m_retryTimer->isActive())
                m_retryTimer->start();
            return;
        }
        log(LogLevel::warning,
            QStringLiteral("EventTapManager.registerEventTap() - Accessibility warning is active, but "
                           "user triggered, proceeding"));
    }
    // If the hook is already registered, no second install is attempted.
    if (m_isEventTapRegistered) {
        log(LogLevel::warning, QStringLiteral("EventTapManager.registerEventTap() - already registered, skipping"));
        return;
    }
    if (m_hook.install()) {
        m_isEventTapRegistered = true;
        // Both updates return early while the hook is unregistered, so routing for shortcuts known
        // before now is applied only here.
        updateRoutedKeys();
        updateRoutedMouseButtons();
        return;
    }
    m_isEventTapRegistered = false;
    if (InputServices::isAccessibilityEnabled()) {
        log(LogLevel::critical,
            QStringLiteral(
                "EventTapManager.eventTap{} - registerEventTap() - Unable to create CGEventTap! (CRITICAL)"));
        // Queued, so the usability check runs from the event loop after this call returns, and
        // only when such a check is set.
        QMetaObject::invokeMethod(
            this,
            [] {
                if (const auto &check = InputServices::inputHooks().checkUsability)
                    check();
            },
            Qt::QueuedConnection);
    } else {
        log(LogLevel::warning,
            QStringLiteral("EventTapManager.eventTap{} - registerEventTap() - Unable to create CGEventTap! (WARNING)"));
    }
}

void EventTapManager::deregisterEventTap()
{
    if (!m_isEventTapRegistered) {
        log(LogLevel::warning,
            QStringLiteral("EventTapManager.deregisterEventTap() - no active event tap to deregister"));
        return;
    }
    m_hook.uninstall();
    m_isEventTapRegistered = false;
    log(LogLevel::info, QStringLiteral("EventTapManager.deregisterEventTap() - event tap successfully removed"));
}

void EventTapManager::reportGrabFailures(const InputHook::GrabFailures &failures)
{
    // Each failure gives one warning line and one grabRefused signal carrying the same text.
    for (const auto &failure : failures) {
        const QString text = describe(failure);
        log(LogLevel::warning, QStringLiteral("EventTapManager.registerEventTap() - ") + text);
        emit grabRefused(text);
    }
}

void EventTapManager::updateRoutedKeys()
{
    if (!m_isEventTapRegistered)
        return;
    reportGrabFailures(m_hook.setRoutedKeys(routableKeys(m_keyboardShortcutManager.keysSet())));
}

void EventTapManager::updateRoutedMouseButtons()
{
    if (!m_isEventTapRegistered)
        return;
    reportGrabFailures(m_hook.setRoutedMouseButtons(boundButtons(m_keyboardShortcutManager.viewContext())));
}

// Tests a key by grabbing it together with the current set. Example: with routed keys {12, 13},
// asking for 14 tries {12, 13, 14}; if 14 is refused, {12, 13} is applied again and false is
// returned. An accepted key stays grabbed until the next updateRoutedKeys. When the hook is
// unregistered, or for a modifier, the answer is true without a test.
bool EventTapManager::canRouteKey(std::uint16_t keyCode)
{
    if (!m_isEventTapRegistered || CarbonHelpers::isModifierKeyCode(keyCode))
        return true;
    auto keys = routableKeys(m_keyboardShortcutManager.keysSet());
    if (keys.count(keyCode))
        return true;
    keys.insert(keyCode);
    const auto failures = m_hook.setRoutedKeys(keys);
    const bool refused = std::any_of(failures.begin(), failures.end(),
                                     [keyCode](const auto &failure) { return failure.keyCode == keyCode; });
    if (refused)
        updateRoutedKeys();
    return !refused;
}

bool EventTapManager::canRouteMouseButton(int buttonNumber)
{
    if (!m_isEventTapRegistered)
        return true;
    // Same test as canRouteKey. boundButtons counts only saved rows, so a button that is still
    // unsaved in the recorder gets tested.
    auto buttons = boundButtons(m_keyboardShortcutManager.viewContext());
    if (buttons.count(buttonNumber))
        return true;
    buttons.insert(buttonNumber);
    const auto failures = m_hook.setRoutedMouseButtons(buttons);
    const bool refused = std::any_of(failures.begin(), failures.end(), [buttonNumber](const auto &failure) {
        return failure.buttonNumber == buttonNumber;
    });
    if (refused)
        updateRoutedMouseButtons();
    return !refused;
}

bool EventTapManager::eventTapCallback(const InputEvent &event)
{
    // With the warning active, the hook is removed from inside its own callback and the event
    // passes through. Registering again is left to registerEventTap.
    if (InputServices::accessibilityWarningActive()) {
        log(LogLevel::error,
            QStringLiteral("EventTapManager.eventTapCallback() - Accessibility permissions are disabled. "
                           "Deregistering event tap to avoid blocking input."));
        m_hook.uninstall();
        m_isEventTapRegistered = false;
        return false;
    }
    // While recording the keyboard is ours (a taken keyboard cannot pass keys on), so events go to
    // the recorder whatever the global rule says.
    const bool handleAsGlobal = m_isRecording ? false : InputServices::shouldHandleAsGlobal();
    // A mouse event that is not swallowed falls through to the key check, which returns false for
    // anything that is not a key event.
    if (shouldSwallowMouseEvent(event, handleAsGlobal))
        return true;
    return shouldSwallowKeyEvent(event, handleAsGlobal);
}

bool EventTapManager::shouldSwallowMouseEvent(const InputEvent &event, bool handleAsGlobal)
{
    if (!event.isMouseEvent())
        return false;
    // The overlays' clickable regions are their windows' input shapes: their clicks never come here.
    switch (event.type) {
    // Only right-button and other-button events are handled; left-button events and all other
    // mouse events pass through.
    case InputEventType::rightMouseDown:
    case InputEventType::otherMouseDown:
        return handleAsGlobal ? m_mouseShortcutManager.handleGlobalMouseDownEvent(event)
                              : m_mouseShortcutManager.handleLocalMouseDownEvent(event);
    case InputEventType::rightMouseUp:
    case InputEventType::otherMouseUp:
        // Button-up events are claimed only in global mode; local handling uses the button-down
        // only.
        if (!handleAsGlobal)
            return false;
        return m_mouseShortcutManager.handleGlobalMouseUpEvent(event);
    default:
        return false;
    }
}

bool EventTapManager::shouldSwallowKeyEvent(const InputEvent &event, bool handleAsGlobal)
{
    if (!event.isKeyEvent())
        return false;
    // Every key event is stored before any decision, in every mode; the modifier timer later reads
    // it.
    setCurrentEvent(event);

    if (handleAsGlobal) {
        if (event.type == InputEventType::flagsChanged) {
            // The modifier change reaches the other application. A press fires 10 ms later unless
            // another key comes first (then it starts a combination); a release is handled at once and
            // nothing cancels it, since it may be what ends a hold recording.
            if (event.modifierKeyDown == false) {
                m_modifierOnlyHotkeyTimer->stop();
                m_keyboardShortcutManager.handleGlobalKeyPressed(event);
                return false;
            }
            // The press is not handled now. The timer hands m_currentEvent over when it fires,
            // unless a key event or key activity stops it first.
            m_modifierOnlyHotkeyTimer->start();
            return false;
        }
        m_modifierOnlyHotkeyTimer->stop();
        // The shortcut manager's answer decides whether the key is swallowed.
        return m_keyboardShortcutManager.handleGlobalKeyPressed(event);
    }
    // When there is no global handling and no recording, key events pass untouched.
    if (!m_isRecording)
        return false;

    const std::uint16_t code = event.keyCode;
    if (const auto special = specialKeycode(code)) {
        // Special keys are always swallowed while recording, but only a key down sets the code, so
        // the matching key up leaves it in place.
        if (event.type == InputEventType::keyDown)
            setSpecialKeyCode(*special);
        return true;
    }
    // Any other key clears a special code recorded earlier.
    setSpecialKeyCode(SpecialKeycode::none);

    const auto flags = event.modifierFlags;
    const auto &blockedCombinations = AppConstants::blockedKeyCombinations();
    for (auto it = blockedCombinations.cbegin(); it != blockedCombinations.cend(); ++it) {
        // A combination matches when every modifier in its mask is held; extra modifiers are
        // allowed. For example, a mask of option and command also matches when shift is down.
        if (it.value().contains(code) && (flags & it.key()) == it.key()) {
            setCurrentString(QString());
            log(LogLevel::warning,
                QStringLiteral("EventTapManager.shouldSwallowKeyEvent() - blocked combination, swallowing early"));
            playRefusalSound();
            return true;
        }
    }

    // The display string starts with the symbols of the held modifiers; flagsChanged events end up
    // with only these.
    QString text = ModifierFlags::symbols(flags);

    if (event.type == InputEventType::keyDown || event.type == InputEventType::keyUp) {
        const auto &blocked = KeyboardShortcutManager::blockedKeyCodes();
        if (std::find(blocked.begin(), blocked.end(), code) != blocked.end()) {
            setCurrentString(text);
            log(LogLevel::warning, QStringLiteral("EventTapManager.shouldSwallowKeyEvent() - blocked keyCode ") +
                                       QString::number(code) + QStringLiteral(", swallowing early"));
            playRefusalSound();
            return true;
        }
        // Both character strings must be present; without them only the modifiers, or the Fn case
        // below, are shown.
        if (event.characters && event.charactersIgnoringModifiers) {
            const QString display = CarbonHelpers::keyCodeDisplayString(code);
            // The display contains the code only in the quoted fallback for a key without a name,
            // so such keys show what they type instead. Named keys keep their symbol or name.
            // Example: an unnamed key that types "a" shows "A".
            if (display.contains(QString::number(code))) {
                // With option or control held, the characters ignoring modifiers are used; either
                // way the result is upper-cased.
                const bool ignoreModifiers = flags & (ModifierFlags::option | ModifierFlags::control);
                text += (ignoreModifiers ? *event.charactersIgnoringModifiers : *event.characters).toUpper();
            } else {
                text += display;
            }
        }
    }
    // When nothing else was produced and the function flag is held, "Fn" is shown.
    if (text.isEmpty() && (flags & ModifierFlags::function))
        text += QStringLiteral("Fn");
    setCurrentString(text);
    // Every key event is swallowed while recording, whether or not it produced text.
    return true;
}

void EventTapManager::playRefusalSound()
{
    // Queued on the application object, so the sound plays from the event loop rather than inside
    // the event callback. It plays only when sound is enabled and both hooks are present.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            const auto &hooks = AppHelpers::alertHooks();
            if (hooks.soundEnabled && hooks.soundEnabled() && hooks.playSystemSound)
                hooks.playSystemSound(QStringLiteral("Basso"));
        },
        Qt::QueuedConnection);
}

void EventTapManager::setCurrentEvent(const InputEvent &event)
{
    // Emits on every event, even one identical to the last, unlike the two setters below.
    m_currentEvent = event;
    emit currentEventChanged();
}

void EventTapManager::setCurrentString(const QString &text)
{
    // An unchanged value emits nothing.
    if (m_currentString == text)
        return;
    m_currentString = text;
    emit currentStringChanged(text);
}

void EventTapManager::setSpecialKeyCode(SpecialKeycode code)
{
    if (m_specialKeyCode == code)
        return;
    m_specialKeyCode = code;
    emit specialKeyCodeChanged(code);
}

void EventTapManager::setIsRecording(bool recording)
{
    m_isRecording = recording;
    if (recording) {
        // The source is saved only when none is saved yet. Calling this twice with true therefore
        // keeps the user's first source rather than the primary one.
        if (!m_savedInputSource) {
            m_savedInputSource = CarbonHelpers::getCurrentInputSource();
            if (m_savedInputSource)
                log(LogLevel::info, QStringLiteral("EventTapManager.isRecording{} - savedInputSource: ") +
                                        m_savedInputSource->description());
        }
        if (const auto primary = CarbonHelpers::getPrimaryInputSource())
            CarbonHelpers::selectInputSource(*primary);
        // The grab is tried only when it is not already held. A refusal is logged, and recording
        // goes on without the grab.
        if (!m_hook.isKeyboardGrabbed() && !m_hook.grabKeyboard(m_recordingWindow))
            log(LogLevel::warning, QStringLiteral("EventTapManager.isRecording{} - keyboard is held by another "
                                                  "application, keys go to it"));
    } else {
        // Stopping releases the grab and restores the saved source. It then forgets that source,
        // so the next recording saves it again.
        m_hook.ungrabKeyboard();
        if (m_savedInputSource) {
            CarbonHelpers::selectInputSource(*m_savedInputSource);
            m_savedInputSource.reset();
        }
    }
    // Emitted on every call, whether or not the value changed.
    emit isRecordingChanged(recording);
}
