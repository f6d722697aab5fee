#pragma once

// The floating button's size and opacity from its settings.
namespace AirButtonGeometry {

// (clamp(size, 16, 256) - 16) / 240 * 196 + 16 points.
double buttonSide(int floatingRecordButtonSize);
// 1 - transparency / 100, unclamped.
double imageOpacity(int floatingRecordButtonTransparency);
inline constexpr double kHoverScale = 1.02;

} // namespace AirButtonGeometry
