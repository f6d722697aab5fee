/*
 * Fixed insets per setting and a 2-point gap inside each one set where bars start and how many
 * fit.
 */
#include "overlays/WaveformGeometry.h"

#include <algorithm>
#include <cmath>

namespace WaveformGeometry {

Insets insets(bool floatingRecordShowAITools, bool showRecordingTimer)
{
    if (floatingRecordShowAITools)
        return {44, 22};
    if (showRecordingTimer)
        return {34, 20};
    return {0, 20};
}

int waveformBarCount(double leftInset, double rightInset, double pitch, double width)
{
    const double free = width - (leftInset + 2) - (rightInset + 2);
    if (free < kBarWidth || pitch <= 0)
        return 0;
    // With width 200 and insets 34 and 20: free is 200 − 36 − 22 = 142, and floor((142 − 3) / 8) +
    // 1 gives 18 bars.
    return int(std::floor((free - kBarWidth) / pitch)) + 1;
}

double barX(double leftInset, int index)
{
    return leftInset + 2 + kBarPitch * index;
}

double barHeight(int overlaySize, float value)
{
    // Keeps silent bars visible as at least 2 points tall.
    return std::max(0.75 * overlaySize * double(value), 2.0);
}

std::optional<float> levelForReading(float decibels)
{
    if (!std::isfinite(decibels) || decibels < -160.0f || decibels > 0.0f)
        return std::nullopt;
    // Amplitude from dBFS: −20 gives 0.1, 0 gives 1.0, −160 gives 1e-8.
    return float(std::pow(10.0, double(decibels) / 20.0));
}

} // namespace WaveformGeometry
