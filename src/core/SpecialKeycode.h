#pragma once

#include "core/RawValue.h"

#include <array>
#include <cstdint>
#include <utility>

// Keys the shortcut recorder treats specially (virtual key codes); 999 stands for no special key.
enum class SpecialKeycode : std::uint16_t { none = 999, backspace = 51, enter = 36, escape = 53, tab = 48 };

template <> struct RawValues<SpecialKeycode> {
    static constexpr std::array<std::pair<SpecialKeycode, std::uint16_t>, 5> table{{
        {SpecialKeycode::none, 999},
        {SpecialKeycode::backspace, 51},
        {SpecialKeycode::enter, 36},
        {SpecialKeycode::escape, 53},
        {SpecialKeycode::tab, 48},
    }};
};
