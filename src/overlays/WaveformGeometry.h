#pragma once

#include <optional>

// The recording overlay's bar layout and level maths, in points with the origin at the top-left.
namespace WaveformGeometry {

inline constexpr double kBarWidth = 3;
inline constexpr double kBarPitch = 8;

// Room left free for the time label (left) and the cancel button or the radial menu (right).
struct Insets {
    double left = 0;
    double right = 0;
};
Insets insets(bool floatingRecordShowAITools, bool showRecordingTimer);

// How many bars fit between the insets of a canvas `width` wide.
int waveformBarCount(double leftInset, double rightInset, double pitch, double width);
// Left edge of bar `index` (0 = leftmost).
double barX(double leftInset, int index);
// Height of a bar for the linear level `value` on an overlay of side `overlaySize`.
double barHeight(int overlaySize, float value);
// A recorder reading in dBFS as a linear level; none for a reading outside [-160, 0] or not finite.
std::optional<float> levelForReading(float decibels);

} // namespace WaveformGeometry
