/*
 * Converts a buffer's mean square to decibels.
 */
#include "audio/SpeechLevel.h"

#include <cmath>
#include <limits>

float speechLevelDb(std::span<const float> samples)
{
    // An empty buffer returns the silence floor directly instead of dividing by zero.
    if (samples.empty())
        return 20.0f * std::log10(std::numeric_limits<float>::denorm_min());
    float sum = 0.0f;
    for (const float x : samples)
        sum += x * x;
    const float meanSquare = sum / float(samples.size());
    return 20.0f * std::log10(meanSquare + std::numeric_limits<float>::denorm_min());
}
