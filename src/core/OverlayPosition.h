/*
 * Defines where an overlay can be anchored, the string each position is stored under and the title
 * users see for it. Each raw value is spelled exactly like its case name, and fromRawValue matches
 * case-sensitively, so renaming a case or its string leaves earlier stored values unreadable.
 */
#pragma once

#include "core/Localization.h"
#include "core/RawValue.h"

#include <array>
#include <utility>

// Where an overlay is anchored on a screen; stored (and encoded in JSON) as its raw value.
enum class OverlayPosition {
    appBottomRight,
    screenCenter,
    screenBottomRight,
    screenBottomLeft,
    screenTopRight,
    screenTopLeft,
    // The only position that is not a fixed anchor: per its title, the user moved the overlay by
    // dragging.
    customDragged
};

template <> struct RawValues<OverlayPosition> {
    // The count 7 must equal the number of entries, and they follow declaration order, so allCases
    // lists the positions in that order.
    static constexpr std::array<std::pair<OverlayPosition, QStringView>, 7> table{{
        {OverlayPosition::appBottomRight, u"appBottomRight"},
        {OverlayPosition::screenCenter, u"screenCenter"},
        {OverlayPosition::screenBottomRight, u"screenBottomRight"},
        {OverlayPosition::screenBottomLeft, u"screenBottomLeft"},
        {OverlayPosition::screenTopRight, u"screenTopRight"},
        {OverlayPosition::screenTopLeft, u"screenTopLeft"},
        {OverlayPosition::customDragged, u"customDragged"},
    }};
};

inline QString localizedTitle(OverlayPosition position)
{
    switch (position) {
    case OverlayPosition::appBottomRight:
        return localized("App Bottom-Right", "Overlay position at bottom-right of active app window");
    case OverlayPosition::screenCenter:
        return localized("Screen Center", "Overlay position at center of screen");
    case OverlayPosition::screenBottomRight:
        return localized("Screen Bottom-Right", "Overlay position at bottom-right of screen");
    case OverlayPosition::screenBottomLeft:
        return localized("Screen Bottom-Left", "Overlay position at bottom-left of screen");
    case OverlayPosition::screenTopRight:
        return localized("Screen Top-Right", "Overlay position at top-right of screen");
    case OverlayPosition::screenTopLeft:
        return localized("Screen Top-Left", "Overlay position at top-left of screen");
    case OverlayPosition::customDragged:
        return localized("Manually Positioned", "Overlay position was manually moved by dragging");
    }
    // Reached only for a value outside the seven cases; callers then get an empty title.
    return QString();
}
