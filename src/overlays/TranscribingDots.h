#pragma once

#include <QPointF>

#include <array>

// The transcribing overlay's three dots: where they sit and how the highlight moves between them.
namespace TranscribingDots {

inline constexpr double kDotSize = 8;
inline constexpr double kDotSpacing = 20;
inline constexpr int kStepMs = 150;
inline constexpr double kHighlightScale = 1.3;
inline constexpr double kRestingOpacity = 0.6;

struct Appearance {
    double scale = 1;
    double opacity = kRestingOpacity;
};

// Centres of the dots in a `side` square: a row 64 points wide, centred.
std::array<QPointF, 3> centres(double side);
// The dot after `dot` (0, 1, 2, 0, ...).
int nextDot(int dot);
// Dot `index` while the highlight moves from `previous` to `current`, `progress` (0...1) of the way,
// eased in and out.
Appearance appearance(int index, int previous, int current, double progress);

} // namespace TranscribingDots
