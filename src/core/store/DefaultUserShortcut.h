#pragma once

#include "core/ShortcutAction.h"
#include "platform/ModifierFlags.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

// One ready-made shortcut of a fresh installation. Key codes are the stored virtual key codes
// (S 1, W 13, L 37, U 32, T 17, H 4; 61 is the right Option key) and the flags the stored modifier
// flags (Shift 0x20000, Control 0x40000, Option 0x80000, Command 0x100000). Exactly one of `key`
// and `singleModifierKeyCode` is set.
struct DefaultUserShortcut {
    ShortcutAction action;
    std::optional<QString> intelligenceActionItemId;
    std::optional<QString> intelligenceActionCategory;   // "action" or "translation"
    std::optional<QString> intelligenceActionCompletion; // "paste" or "dialog"
    std::optional<std::uint16_t> key;                    // letter key of a key combination
    ModifierFlags::Flags modifierFlags = 0;
    std::optional<std::uint16_t> singleModifierKeyCode; // a key acting alone
};

namespace AppConstants {
// The thirteen default shortcuts, in order.
const QList<DefaultUserShortcut> &defaultUserShortcuts();
// Modifier flags -> key codes that never reach a shortcut: Command+Tab.
const QMap<ModifierFlags::Flags, QSet<std::uint16_t>> &blockedKeyCombinations();
// The keystroke a terminal emulator pastes with.
enum class TerminalPasteKey {
    controlShiftV, // the "paste and match style" keystroke: pastes the clipboard
    shiftInsert,   // pastes the PRIMARY selection (or, in some set-ups, the clipboard)
};
// The terminal emulators, by WM_CLASS instance or class or process name in lower case, with the
// keystroke each pastes with.
const QHash<QString, TerminalPasteKey> &appsThatPreferPasteAndMatchStyle();
} // namespace AppConstants

namespace DefaultShortcutItems {
// The identifier of a built-in AI item: the lower-case hex MD5 of its case name's UTF-8 bytes.
QString builtInItemIdentifier(const QString &caseName);
} // namespace DefaultShortcutItems
