#pragma once

#include "platform/ModifierFlags.h"

#include <cstdint>
#include <optional>
#include <vector>

// The one translation between the X server's key codes, modifier masks and buttons and the
// layout-independent virtual key codes, modifier flags and button numbers that shortcuts store.
// X key codes are the evdev codes + 8 (the evdev/XKB keymap every Xorg and Xwayland server uses).
namespace X11KeyCodeTable {

struct Entry {
    std::uint16_t keyCode; // virtual key code
    std::uint8_t xKeyCode; // X key code (evdev + 8)
};

// Every pair; a virtual key code may have several X keys (F13 is also Print), an X key one code.
const std::vector<Entry> &entries();

std::optional<std::uint16_t> keyCode(std::uint8_t xKeyCode);
std::vector<std::uint8_t> xKeyCodes(std::uint16_t keyCode);

// The modifier flag a modifier key sets (Shift for both Shift keys, ...); 0 for other keys and for
// Caps Lock, whose flag follows the lock state.
ModifierFlags::Flags flagOfModifierKey(std::uint16_t keyCode);
bool isModifierKey(std::uint16_t keyCode);

// Core modifier masks: Shift, Lock (Caps Lock), Control, Mod1 (Alt), Mod2 (Num Lock), Mod4 (Super).
constexpr std::uint16_t kShiftMask = 1 << 0;
constexpr std::uint16_t kLockMask = 1 << 1;
constexpr std::uint16_t kControlMask = 1 << 2;
constexpr std::uint16_t kMod1Mask = 1 << 3;
constexpr std::uint16_t kMod2Mask = 1 << 4;
constexpr std::uint16_t kMod4Mask = 1 << 6;

// The lock masks a grab must also be made with so that it holds with Caps Lock and Num Lock on.
const std::vector<std::uint16_t> &lockVariants();

// Flags of a core event's state (only Shift, Lock, Control, Alt, Super count), with nonCoalesced.
ModifierFlags::Flags flagsFromXState(std::uint16_t state);
// The core mask for the combination flags Shift, Control, Option and Command (others dropped).
std::uint16_t xModifierMask(ModifierFlags::Flags flags);

// Buttons: 1 = right = X 3, 2 = middle = X 2, 3 = back = X 8, 4 = forward = X 9; 0 = primary = X 1.
// Wheel buttons (X 4 to 7) have no number.
std::optional<std::uint8_t> xButton(int buttonNumber);
std::optional<int> buttonNumber(std::uint8_t xButton);

} // namespace X11KeyCodeTable
