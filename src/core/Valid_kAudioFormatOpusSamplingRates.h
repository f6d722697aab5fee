/*
 * Lists the Opus sample rates as enum cases whose values are the rates in hertz. RawValues pairs
 * each case with that same integer for conversion to and from the stored number.
 */
#pragma once

#include "core/RawValue.h"

#include <array>
#include <cstdint>
#include <utility>

// Sample rates (Hz) the Opus recorder accepts; recordings use hz16000.
enum class Valid_kAudioFormatOpusSamplingRates : int {
    hz8000 = 8000,
    hz12000 = 12000,
    hz16000 = 16000,
    hz24000 = 24000,
    hz48000 = 48000
};

template <> struct RawValues<Valid_kAudioFormatOpusSamplingRates> {
    static constexpr std::array<std::pair<Valid_kAudioFormatOpusSamplingRates, int>, 5> table{{
        {Valid_kAudioFormatOpusSamplingRates::hz8000, 8000},
        {Valid_kAudioFormatOpusSamplingRates::hz12000, 12000},
        {Valid_kAudioFormatOpusSamplingRates::hz16000, 16000},
        {Valid_kAudioFormatOpusSamplingRates::hz24000, 24000},
        {Valid_kAudioFormatOpusSamplingRates::hz48000, 48000},
    }};
};
