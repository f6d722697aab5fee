#pragma once

#include <span>

// Level in dB of one buffer of speech samples: 20·log10(mean square + the smallest positive float),
// in single precision, so pure silence reads about -897 dB instead of minus infinity.
float speechLevelDb(std::span<const float> samples);
