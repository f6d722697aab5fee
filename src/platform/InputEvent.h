#pragma once

#include "platform/ModifierFlags.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <optional>

// Event types, numbered as the stored tables and the routing rules number them.
enum class InputEventType : std::uint32_t {
    none = 0,
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    mouseMoved = 5,
    leftMouseDragged = 6,
    rightMouseDragged = 7,
    keyDown = 10,
    keyUp = 11,
    flagsChanged = 12,
    scrollWheel = 22,
    otherMouseDown = 25,
    otherMouseUp = 26,
    otherMouseDragged = 27,
};

// One key or mouse event of the session, already translated out of the window system's own terms:
// key codes are layout-independent virtual key codes (0 = A position, 49 = Space, 61 = right Alt),
// flags are ModifierFlags, buttons count 0 = primary, 1 = secondary (right), 2 = middle, 3 = back,
// 4 = forward. A default-constructed event is the "empty event".
struct InputEvent {
    InputEventType type = InputEventType::none;
    std::uint16_t keyCode = 0;
    ModifierFlags::Flags modifierFlags = 0;
    // What the key types with the held modifiers, and with all but Shift ignored; absent for
    // modifier changes and mouse events.
    std::optional<QString> characters;
    std::optional<QString> charactersIgnoringModifiers;
    int buttonNumber = -1;
    double timestamp = 0; // seconds, monotonic
    QPoint location;      // global position of the pointer (mouse events)
    bool isARepeat = false;
    // flagsChanged: whether the event's own modifier key went down (true) or up (false); absent when
    // the source cannot tell. Other modifiers still held do not change it.
    std::optional<bool> modifierKeyDown;

    bool isEmpty() const { return type == InputEventType::none; }
    bool isKeyEvent() const
    {
        return type == InputEventType::keyDown || type == InputEventType::keyUp || type == InputEventType::flagsChanged;
    }
    bool isMouseEvent() const
    {
        const auto t = static_cast<std::uint32_t>(type);
        return (t >= 1 && t <= 7) || t == 22 || t == 25 || t == 26 || t == 27;
    }
};
