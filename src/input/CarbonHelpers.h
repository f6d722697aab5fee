#pragma once

#include "core/SingleModifierDirection.h"
#include "platform/InputSource.h"
#include "platform/ModifierFlags.h"

#include <QString>

#include <cstdint>
#include <optional>

// Key names and keyboard input sources. Key codes are the stored virtual key codes (see
// X11KeyCodeTable for the keys they stand for on a PC keyboard).
class CarbonHelpers {
public:
    // The symbol or name of a named key ("↩", "⌥", "F12", "Space"); every other key gives its code
    // in double quotes ("\"0\"" for the A key), since its text depends on the layout.
    static QString keyCodeDisplayString(std::uint16_t keyCode);
    // Left or right for the modifier keys that have a side; none otherwise (Function included).
    static std::optional<SingleModifierDirection> modifierSide(std::uint16_t keyCode);
    // Codes 54 to 63: the modifier keys, Caps Lock and Function.
    static bool isModifierKeyCode(std::uint16_t keyCode);

    // The current and the primary (first enabled) input source; none when the session has no
    // keyboard layout to ask (no display).
    static std::optional<InputSource> getCurrentInputSource();
    static std::optional<InputSource> getPrimaryInputSource();
    static bool selectInputSource(const InputSource &source);

    // What the key types in the current layout with the flags held (none: without modifiers); none
    // for keys that type nothing.
    static std::optional<QString> keyCharacter(std::uint16_t keyCode, ModifierFlags::Flags flags = 0);
    // Whether the session has a keyboard layout to ask what keys type.
    static bool canReadKeyCharacters();

private:
    CarbonHelpers() = delete;
};
