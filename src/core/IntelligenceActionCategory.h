#pragma once

#include "core/Localization.h"
#include "core/RawValue.h"

#include <array>
#include <utility>

// How a shortcut's AI item id is read: a language code (translation), any other item (action), or no item.
// Stored on user shortcuts as the raw value.
enum class IntelligenceActionCategory { none, action, translation };

template <> struct RawValues<IntelligenceActionCategory> {
    static constexpr std::array<std::pair<IntelligenceActionCategory, QStringView>, 3> table{{
        {IntelligenceActionCategory::none, u"none"},
        {IntelligenceActionCategory::action, u"action"},
        {IntelligenceActionCategory::translation, u"translation"},
    }};
};

inline QString title(IntelligenceActionCategory category)
{
    switch (category) {
    case IntelligenceActionCategory::none:
        return QStringLiteral("none"); // never translated
    case IntelligenceActionCategory::action:
        return QStringLiteral(u"\u26A1\uFE0F") + localized("Action");
    case IntelligenceActionCategory::translation:
        return QStringLiteral(u"\U0001F310") + localized("Translate to");
    }
    return QString();
}
