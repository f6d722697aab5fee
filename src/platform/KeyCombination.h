#pragma once

#include "platform/ModifierFlags.h"

#include <compare>
#include <cstdint>

// A key with the modifiers that must be held for it: what a global hot key is bound to.
// `modifierFlags` holds only the flags of ModifierFlags::combinationMask.
struct KeyCombination {
    std::uint16_t keyCode = 0;
    ModifierFlags::Flags modifierFlags = 0;

    auto operator<=>(const KeyCombination &) const = default;
};
