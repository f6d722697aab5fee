/*
 * Copies a shortcut row's fields into the flow's value type as they are at the moment of the call.
 * It also keeps a shared pointer to the row, so the row stays alive with the copy.
 */
#include "app/dictation/adapters/UserShortcutSnapshot.h"

#include "core/store/UserShortcut.h"

std::optional<DictationShortcut> dictationShortcut(const std::shared_ptr<UserShortcut> &row)
{
    // No row means no shortcut.
    if (!row)
        return std::nullopt;
    DictationShortcut shortcut;
    shortcut.uuid = row->uuid();
    shortcut.shortcutActionRawValue = row->shortcutActionRawValue();
    shortcut.intelligenceActionItemIdString = row->intelligenceActionItemIdString();
    shortcut.inputLanguageCode = row->inputLanguageCode();
    shortcut.intelligenceActionCompletionType = row->intelligenceActionCompletionType();
    shortcut.hold = row->hold();
    shortcut.row = row;
    return shortcut;
}
