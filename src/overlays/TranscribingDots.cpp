/*
 * Computes the dots' positions and looks with no state of its own; the caller keeps the current
 * and previous dot and how far the step has gone.
 */
#include "overlays/TranscribingDots.h"

#include <QEasingCurve>

#include <algorithm>

namespace TranscribingDots {

std::array<QPointF, 3> centres(double side)
{
    const double middle = side / 2;
    const double pitch = kDotSize + kDotSpacing;
    return {QPointF(middle - pitch, middle), QPointF(middle, middle), QPointF(middle + pitch, middle)};
}

int nextDot(int dot)
{
    return (dot + 1) % 3;
}

Appearance appearance(int index, int previous, int current, double progress)
{
    static const QEasingCurve easing(QEasingCurve::InOutQuad);
    const double t = easing.valueForProgress(std::clamp(progress, 0.0, 1.0));
    // A dot gains the eased share as it becomes current and loses it as it stops being previous.
    // When both are the same dot, the weight is 1, giving scale 1.3 and opacity 1.
    const auto weight = [&](int dot) {
        double w = 0;
        if (dot == current)
            w += t;
        if (dot == previous)
            w += 1 - t;
        return std::min(w, 1.0);
    };
    const double w = weight(index);
    return {1 + (kHighlightScale - 1) * w, kRestingOpacity + (1 - kRestingOpacity) * w};
}

} // namespace TranscribingDots
