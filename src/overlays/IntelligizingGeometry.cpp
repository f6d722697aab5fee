/*
 * Computes the processing overlay's particle positions, sizes and pulsing, all scaled by a unit of
 * overlay size / 128. swing gives a repeating eased 0 → 1 → 0 value, offset by each particle's
 * delay, and between maps it onto fixed scale and opacity ranges. A glint outline is four
 * quadratic curves bowed towards the centre.
 */
#include "overlays/IntelligizingGeometry.h"

#include "core/AppConstants.h"

#include <QEasingCurve>

#include <algorithm>
#include <cmath>

namespace IntelligizingGeometry {

namespace {

int effectiveSize(int overlaySize)
{
    // A zero or negative size falls back to 112.
    return overlaySize > 0 ? overlaySize : 112;
}

// 0 → 1 → 0 over two half periods after the delay, on the standard ease-in-out curve.
double swing(double seconds, double delay)
{
    static const QEasingCurve easing = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return curve;
    }();
    const double t = seconds - delay;
    // Before its delay a particle holds its smallest pose.
    if (t <= 0)
        return 0;
    const double u = std::fmod(t, 2 * kHalfPeriod);
    // Folds time into a triangle wave. Example: with half period 1.2, t = 1.8 gives u = 1.8 and x
    // = (2.4 - 1.8) / 1.2 = 0.5, the same as t = 0.6.
    const double x = u < kHalfPeriod ? u / kHalfPeriod : (2 * kHalfPeriod - u) / kHalfPeriod;
    return easing.valueForProgress(x);
}

Pose between(const Pose &from, const Pose &to, double w)
{
    // Linear interpolation; w stays within [0, 1] because swing does.
    return {from.scale + (to.scale - from.scale) * w, from.opacity + (to.opacity - from.opacity) * w};
}

} // namespace

double unit(int overlaySize)
{
    // Example: 256 gives 2; 0 gives 112 / 128 = 0.875.
    return effectiveSize(overlaySize) / 128.0;
}

double dynamicFullYOffset(int overlaySize)
{
    const double n = overlaySize > 0 ? overlaySize : 112;
    // Example n = 112: 48 / 192 * 12 - 8 = 3 - 8 = -5.
    return (n - 64) / 192 * 12 - 6 - 2;
}

QPointF clusterCentre(int overlaySize)
{
    const double k = unit(overlaySize);
    // Example n = 112: k = 0.875 gives (56, 57.75 - 5) = (56, 52.75).
    return {64 * k, 66 * k + dynamicFullYOffset(overlaySize)};
}

std::vector<GlintParticle> glints(int overlaySize)
{
    const double k = unit(overlaySize);
    return {
        {0, 42 * k, QSizeF(20 * k, 0), 1.33, 0},
        {2, 27 * k, QSizeF(-28 * k, -18 * k), 1.33, 0.15},
        {3, 24 * k, QSizeF(-12 * k, 30 * k), 1.33, 0.3},
    };
}

std::vector<Dot> dots(int overlaySize)
{
    const double k = unit(overlaySize);
    const QColor primary = AppConstants::brandColorPrimary();
    const QColor secondary = AppConstants::brandColorSecondary();
    return {
        {0, 5 * k, QSizeF(-44 * k, -2 * k), secondary, 0},
        {1, 3 * k, QSizeF(-22 * k, 16 * k), secondary, 0.2},
        {2, 3 * k, QSizeF(14 * k, 24 * k), primary, 0.25},
        {3, 5 * k, QSizeF(50 * k, -6 * k), primary, 0.3},
    };
}

QPainterPath concaveGlintPath(double side, double concavity, double stretchY)
{
    const double w = side;
    const double h = side * stretchY;
    // Concavity is clamped to [0, 0.5]; at 0.5 every control point sits at the centre, the deepest
    // pinch.
    const double c = std::clamp(concavity, 0.0, 0.5);
    QPainterPath path;
    // Traced from the top middle clockwise through the right, bottom and left midpoints.
    path.moveTo(w / 2, 0);
    path.quadTo((1 - c) * w, c * h, w, h / 2);
    path.quadTo((1 - c) * w, (1 - c) * h, w / 2, h);
    path.quadTo(c * w, (1 - c) * h, 0, h / 2);
    path.quadTo(c * w, c * h, w / 2, 0);
    path.closeSubpath();
    // Centres the shape vertically in the side × side square; with stretchY above 1 it reaches
    // past the top and bottom.
    path.translate(0, (side - h) / 2);
    return path;
}

Pose glintPose(double seconds, double delay)
{
    // Scale 0.95–1.05, opacity 0.7–1.0.
    return between({0.95, 0.7}, {1.05, 1.0}, swing(seconds, delay));
}

Pose dotPose(double seconds, double delay)
{
    // Scale 0.6–1.2, opacity 0.4–0.8.
    return between({0.6, 0.4}, {1.2, 0.8}, swing(seconds, delay));
}

} // namespace IntelligizingGeometry
