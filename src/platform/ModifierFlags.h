#pragma once

#include <QString>

#include <cstdint>

// Modifier flags of input events, with the values the stored shortcuts and the key-name tables use
// (Command is the Super key, Option is Alt). The X11 layer translates X modifier masks to these.
namespace ModifierFlags {

using Flags = std::uint64_t;

constexpr Flags nonCoalesced = 0x100; // always present on events; 0x100 alone means "no modifier"
constexpr Flags capsLock = 0x10000;
constexpr Flags shift = 0x20000;
constexpr Flags control = 0x40000;
constexpr Flags option = 0x80000;
constexpr Flags command = 0x100000;
constexpr Flags numericPad = 0x200000;
constexpr Flags help = 0x400000;
constexpr Flags function = 0x800000;

// The flags that distinguish one key combination from another.
constexpr Flags deviceIndependentMask = capsLock | shift | control | option | command | numericPad | help | function;
constexpr Flags combinationMask = shift | control | option | command | function;

// The menu symbols of the held modifiers in their fixed order: ⌃ ⌥ ⇧ ⌘ (Fn is left to the caller).
inline QString symbols(Flags flags)
{
    QString text;
    if (flags & control)
        text += QStringLiteral(u"\u2303");
    if (flags & option)
        text += QStringLiteral(u"\u2325");
    if (flags & shift)
        text += QStringLiteral(u"\u21E7");
    if (flags & command)
        text += QStringLiteral(u"\u2318");
    return text;
}

// The flag a menu symbol stands for (🌐 for Fn), or 0 for any other character.
constexpr Flags fromSymbol(char32_t symbol)
{
    switch (symbol) {
    case U'\u2303':
        return control;
    case U'\u2325':
        return option;
    case U'\u21E7':
        return shift;
    case U'\u2318':
        return command;
    case U'\U0001F310':
        return function;
    default:
        return 0;
    }
}

} // namespace ModifierFlags
