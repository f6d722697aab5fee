#pragma once

#include "core/RawValue.h"

#include <array>
#include <utility>

// Sort order of the substitutions list, stored as the setting "subSortOrder".
enum class SortOrder { none, ascend, descend };

template <> struct RawValues<SortOrder> {
    static constexpr std::array<std::pair<SortOrder, QStringView>, 3> table{{
        {SortOrder::none, u"none"},
        {SortOrder::ascend, u"ascend"},
        {SortOrder::descend, u"descend"},
    }};
};
