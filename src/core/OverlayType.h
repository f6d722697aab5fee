#pragma once

#include "core/RawValue.h"

#include <array>
#include <utility>

// The overlay shown in the overlay panels, one at a time; stored and logged as the case name.
enum class OverlayType { button, recording, transcribing, intelligizing };

template <> struct RawValues<OverlayType> {
    static constexpr std::array<std::pair<OverlayType, QStringView>, 4> table{{
        {OverlayType::button, u"button"},
        {OverlayType::recording, u"recording"},
        {OverlayType::transcribing, u"transcribing"},
        {OverlayType::intelligizing, u"intelligizing"},
    }};
};
