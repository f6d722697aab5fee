#pragma once

#include <array>

// The colour level of a toast card: red, yellow, green.
enum class ODLToastViewWarningLevel { error, warning, message };

inline constexpr std::array<ODLToastViewWarningLevel, 3> kAllODLToastViewWarningLevels{
    ODLToastViewWarningLevel::error, ODLToastViewWarningLevel::warning, ODLToastViewWarningLevel::message};
