/*
 * Names the four directions of a single modifier key, maps each to its stored text through
 * RawValues, and gives its translated title for display.
 */
#pragma once

#include "core/Localization.h"
#include "core/RawValue.h"

#include <array>
#include <utility>

// The side of the keyboard of a single modifier key; stored as text on user shortcuts.
enum class SingleModifierDirection { left, right, up, down };

template <> struct RawValues<SingleModifierDirection> {
    // Changing a text here changes the stored form of shortcuts that use the direction.
    static constexpr std::array<std::pair<SingleModifierDirection, QStringView>, 4> table{{
        {SingleModifierDirection::left, u"left"},
        {SingleModifierDirection::right, u"right"},
        {SingleModifierDirection::up, u"up"},
        {SingleModifierDirection::down, u"down"},
    }};
};

inline QString localizedTitle(SingleModifierDirection direction)
{
    switch (direction) {
    case SingleModifierDirection::left:
        return localized("Left", "Direction 'left'");
    case SingleModifierDirection::right:
        return localized("Right", "Direction 'right'");
    case SingleModifierDirection::up:
        return localized("Up", "Direction 'up'");
    case SingleModifierDirection::down:
        return localized("Down", "Direction 'down'");
    }
    // Empty only for a value outside the four cases.
    return QString();
}
