/*
 * Turns the button's size and transparency settings into drawing values.
 */
#include "overlays/AirButtonGeometry.h"

#include <algorithm>

namespace AirButtonGeometry {

double buttonSide(int floatingRecordButtonSize)
{
    const double clamped = std::clamp(floatingRecordButtonSize, 16, 256);
    // For example, 136 gives 120 / 240 * 196 + 16 = 114 points.
    return (clamped - 16) / 240 * 196 + 16;
}

double imageOpacity(int floatingRecordButtonTransparency)
{
    return 1 - double(floatingRecordButtonTransparency) / 100;
}

} // namespace AirButtonGeometry
