#include "platform/x11/X11KeyCodeTable.h"

#include <algorithm>
#include <array>

namespace X11KeyCodeTable {
namespace {

constexpr std::uint8_t x(int evdev)
{
    return static_cast<std::uint8_t>(evdev + 8);
}

// Virtual key code, evdev code (linux/input-event-codes.h). Ordered by virtual key code.
const std::vector<Entry> kEntries = {
    {0, x(30)},   // A
    {1, x(31)},   // S
    {2, x(32)},   // D
    {3, x(33)},   // F
    {4, x(35)},   // H
    {5, x(34)},   // G
    {6, x(44)},   // Z
    {7, x(45)},   // X
    {8, x(46)},   // C
    {9, x(47)},   // V
    {10, x(86)},  // ISO section key (102nd key)
    {11, x(48)},  // B
    {12, x(16)},  // Q
    {13, x(17)},  // W
    {14, x(18)},  // E
    {15, x(19)},  // R
    {16, x(21)},  // Y
    {17, x(20)},  // T
    {18, x(2)},   // 1
    {19, x(3)},   // 2
    {20, x(4)},   // 3
    {21, x(5)},   // 4
    {22, x(7)},   // 6
    {23, x(6)},   // 5
    {24, x(13)},  // =
    {25, x(10)},  // 9
    {26, x(8)},   // 7
    {27, x(12)},  // -
    {28, x(9)},   // 8
    {29, x(11)},  // 0
    {30, x(27)},  // ]
    {31, x(24)},  // O
    {32, x(22)},  // U
    {33, x(26)},  // [
    {34, x(23)},  // I
    {35, x(25)},  // P
    {36, x(28)},  // Return
    {37, x(38)},  // L
    {38, x(36)},  // J
    {39, x(40)},  // '
    {40, x(37)},  // K
    {41, x(39)},  // ;
    {42, x(43)},  // backslash
    {43, x(51)},  // ,
    {44, x(53)},  // /
    {45, x(49)},  // N
    {46, x(50)},  // M
    {47, x(52)},  // .
    {48, x(15)},  // Tab
    {49, x(57)},  // Space
    {50, x(41)},  // `
    {51, x(14)},  // Backspace (Delete)
    {53, x(1)},   // Escape
    {54, x(126)}, // right Super (right Command)
    {55, x(125)}, // left Super (Command)
    {56, x(42)},  // left Shift
    {57, x(58)},  // Caps Lock
    {58, x(56)},  // left Alt (Option)
    {59, x(29)},  // left Control
    {60, x(54)},  // right Shift
    {61, x(100)}, // right Alt (right Option)
    {62, x(97)},  // right Control
    // 63 (Function) has no key of its own on PC keyboards.
    {64, x(187)},  // F17
    {65, x(83)},   // keypad .
    {67, x(55)},   // keypad *
    {69, x(78)},   // keypad +
    {71, x(69)},   // Num Lock, in the place of the keypad Clear key
    {72, x(115)},  // volume up
    {73, x(114)},  // volume down
    {74, x(113)},  // mute
    {75, x(98)},   // keypad /
    {76, x(96)},   // keypad Enter
    {78, x(74)},   // keypad -
    {79, x(188)},  // F18
    {80, x(189)},  // F19
    {81, x(117)},  // keypad =
    {82, x(82)},   // keypad 0
    {83, x(79)},   // keypad 1
    {84, x(80)},   // keypad 2
    {85, x(81)},   // keypad 3
    {86, x(75)},   // keypad 4
    {87, x(76)},   // keypad 5
    {88, x(77)},   // keypad 6
    {89, x(71)},   // keypad 7
    {90, x(190)},  // F20
    {91, x(72)},   // keypad 8
    {92, x(73)},   // keypad 9
    {93, x(124)},  // JIS Yen
    {94, x(89)},   // JIS underscore (Ro)
    {95, x(95)},   // JIS keypad comma
    {96, x(63)},   // F5
    {97, x(64)},   // F6
    {98, x(65)},   // F7
    {99, x(61)},   // F3
    {100, x(66)},  // F8
    {101, x(67)},  // F9
    {102, x(123)}, // JIS Eisu (Hanja)
    {103, x(87)},  // F11
    {104, x(122)}, // JIS Kana (Hangeul)
    {105, x(183)}, // F13
    {105, x(99)},  // Print Screen counts as F13
    {106, x(186)}, // F16
    {107, x(184)}, // F14
    {107, x(70)},  // Scroll Lock counts as F14
    {109, x(68)},  // F10
    {110, x(127)}, // Menu (contextual menu key)
    {111, x(88)},  // F12
    {113, x(185)}, // F15
    {113, x(119)}, // Pause counts as F15
    {114, x(110)}, // Insert, in the place of the Help key
    {115, x(102)}, // Home
    {116, x(104)}, // Page Up
    {117, x(111)}, // Delete (forward delete)
    {118, x(62)},  // F4
    {119, x(107)}, // End
    {120, x(60)},  // F2
    {121, x(109)}, // Page Down
    {122, x(59)},  // F1
    {123, x(105)}, // Left
    {124, x(106)}, // Right
    {125, x(108)}, // Down
    {126, x(103)}, // Up
};

// X key code -> virtual key code, 0xFFFF where none.
const std::array<std::uint16_t, 256> &reverseTable()
{
    static const std::array<std::uint16_t, 256> table = [] {
        std::array<std::uint16_t, 256> t{};
        t.fill(0xFFFF);
        for (const auto &entry : kEntries)
            t[entry.xKeyCode] = entry.keyCode;
        return t;
    }();
    return table;
}

} // namespace

const std::vector<Entry> &entries()
{
    return kEntries;
}

std::optional<std::uint16_t> keyCode(std::uint8_t xKeyCode)
{
    const auto code = reverseTable()[xKeyCode];
    if (code == 0xFFFF)
        return std::nullopt;
    return code;
}

std::vector<std::uint8_t> xKeyCodes(std::uint16_t keyCode)
{
    std::vector<std::uint8_t> result;
    for (const auto &entry : kEntries) {
        if (entry.keyCode == keyCode)
            result.push_back(entry.xKeyCode);
    }
    return result;
}

ModifierFlags::Flags flagOfModifierKey(std::uint16_t keyCode)
{
    switch (keyCode) {
    case 54:
    case 55:
        return ModifierFlags::command;
    case 56:
    case 60:
        return ModifierFlags::shift;
    case 58:
    case 61:
        return ModifierFlags::option;
    case 59:
    case 62:
        return ModifierFlags::control;
    case 63:
        return ModifierFlags::function;
    default:
        return 0;
    }
}

bool isModifierKey(std::uint16_t keyCode)
{
    return keyCode >= 54 && keyCode <= 63;
}

const std::vector<std::uint16_t> &lockVariants()
{
    static const std::vector<std::uint16_t> variants = {0, kLockMask, kMod2Mask, kLockMask | kMod2Mask};
    return variants;
}

ModifierFlags::Flags flagsFromXState(std::uint16_t state)
{
    ModifierFlags::Flags flags = ModifierFlags::nonCoalesced;
    if (state & kShiftMask)
        flags |= ModifierFlags::shift;
    if (state & kLockMask)
        flags |= ModifierFlags::capsLock;
    if (state & kControlMask)
        flags |= ModifierFlags::control;
    if (state & kMod1Mask)
        flags |= ModifierFlags::option;
    if (state & kMod4Mask)
        flags |= ModifierFlags::command;
    return flags;
}

std::uint16_t xModifierMask(ModifierFlags::Flags flags)
{
    std::uint16_t mask = 0;
    if (flags & ModifierFlags::shift)
        mask |= kShiftMask;
    if (flags & ModifierFlags::control)
        mask |= kControlMask;
    if (flags & ModifierFlags::option)
        mask |= kMod1Mask;
    if (flags & ModifierFlags::command)
        mask |= kMod4Mask;
    return mask;
}

std::optional<std::uint8_t> xButton(int buttonNumber)
{
    switch (buttonNumber) {
    case 0:
        return 1;
    case 1:
        return 3;
    case 2:
        return 2;
    case 3:
        return 8;
    case 4:
        return 9;
    default:
        return std::nullopt;
    }
}

std::optional<int> buttonNumber(std::uint8_t xButton)
{
    switch (xButton) {
    case 1:
        return 0;
    case 3:
        return 1;
    case 2:
        return 2;
    case 8:
        return 3;
    case 9:
        return 4;
    default:
        return std::nullopt;
    }
}

} // namespace X11KeyCodeTable
