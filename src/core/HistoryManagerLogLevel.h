/*
 * Maps each history log level to the int16 number stored in LogEntry.level, through the RawValues
 * table read by the shared raw-value helpers. The table's numbers equal the enumerators' own
 * values.
 */
#pragma once

#include "core/RawValue.h"

#include <array>
#include <cstdint>
#include <utility>

// Level of a history entry, stored in LogEntry.level as the number.
enum class HistoryManagerLogLevel : std::int16_t { info = 0, warning = 1, error = 2, debug = 3, success = 4 };

template <> struct RawValues<HistoryManagerLogLevel> {
    static constexpr std::array<std::pair<HistoryManagerLogLevel, std::int16_t>, 5> table{{
        {HistoryManagerLogLevel::info, 0},
        {HistoryManagerLogLevel::warning, 1},
        {HistoryManagerLogLevel::error, 2},
        {HistoryManagerLogLevel::debug, 3},
        {HistoryManagerLogLevel::success, 4},
    }};
};
