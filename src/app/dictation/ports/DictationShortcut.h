#pragma once

#include "core/IntelligenceActionCompletionType.h"
#include "core/ShortcutAction.h"

#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class UserShortcut;

// What the dictation flow reads of a user shortcut row, copied when the shortcut fires, so a row
// edited or deleted during a recording cannot change a request half-way.
struct DictationShortcut {
    std::optional<QUuid> uuid;
    std::optional<QString> shortcutActionRawValue;
    std::optional<QString> intelligenceActionItemIdString;
    std::optional<QString> inputLanguageCode;
    std::optional<QString> intelligenceActionCompletionType;
    bool hold = true;
    // The row it was copied from, for the app state (none in tests).
    std::shared_ptr<UserShortcut> row;

    std::optional<ShortcutAction> action() const
    {
        if (!shortcutActionRawValue)
            return std::nullopt;
        return fromRawValue<ShortcutAction>(*shortcutActionRawValue);
    }

    // "paste" and "dialog" name a completion type; any other text or none gives none.
    std::optional<IntelligenceActionCompletionType> completionType() const
    {
        if (!intelligenceActionCompletionType)
            return std::nullopt;
        return fromRawValue<IntelligenceActionCompletionType>(*intelligenceActionCompletionType);
    }

    friend bool operator==(const DictationShortcut &, const DictationShortcut &) = default;
};
