#pragma once

#include "core/Localization.h"
#include "core/RawValue.h"

#include <array>
#include <utility>

// Where the result of an AI item goes; stored on user shortcuts as the raw value.
enum class IntelligenceActionCompletionType { paste, dialog };

template <> struct RawValues<IntelligenceActionCompletionType> {
    static constexpr std::array<std::pair<IntelligenceActionCompletionType, QStringView>, 2> table{{
        {IntelligenceActionCompletionType::paste, u"paste"},
        {IntelligenceActionCompletionType::dialog, u"dialog"},
    }};
};

inline QString title(IntelligenceActionCompletionType type)
{
    switch (type) {
    case IntelligenceActionCompletionType::paste:
        return QStringLiteral(u"\U0001F4CB") + localized("Paste");
    case IntelligenceActionCompletionType::dialog:
        return QStringLiteral(u"\U0001F4AC") + localized("Dialog");
    }
    return QString();
}
