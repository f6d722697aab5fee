#pragma once

#include "core/store/DefaultUserShortcut.h"

#include <memory>
#include <vector>

class ManagedObjectContext;
class UserShortcut;

// Turns the default shortcut table into UserShortcut rows.
namespace DefaultShortcutSet {

struct CreatedRow {
    std::shared_ptr<UserShortcut> row;
    DefaultUserShortcut entry;
};

// Inserts one row per table entry, in table order (not saved): a new uuid, the current time, the
// action's case name, the AI item, category and completion type; a single key gets its key code,
// side and key text, a combination its display text ("⌥⇧S"; the combination itself belongs in the
// hot-key registry, under the row's uuid). `hold`, `order`, the input language and the mouse button
// keep the entity's defaults.
std::vector<CreatedRow> insertDefaultRows(ManagedObjectContext &context);

// "⌃⌥⇧⌘" as far as set, then the key's letter; for the keys of the default table.
QString combinationText(std::uint16_t keyCode, ModifierFlags::Flags flags);

} // namespace DefaultShortcutSet
