#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>

#include <vector>

// The AI-processing overlay's particles (three glints and four dots) and their pulsing, in points
// with the origin at the top-left and y downwards.
namespace IntelligizingGeometry {

struct GlintParticle {
    int id = 0;
    double size = 0;
    QSizeF offset;
    double stretchY = 1;
    double delay = 0; // seconds
};

struct Dot {
    int id = 0;
    double diameter = 0;
    QSizeF offset;
    QColor color;
    double delay = 0; // seconds
};

struct Pose {
    double scale = 1;
    double opacity = 1;
};

inline constexpr double kConcavity = 0.3;
inline constexpr double kHalfPeriod = 1.2; // seconds out, and as long back

// The size unit: `overlaySize` / 128, with 112 for an absent or zero size.
double unit(int overlaySize);
// The cluster's vertical displacement: (n - 64) / 192 * 12 - 6 - 2.
double dynamicFullYOffset(int overlaySize);
// The cluster centre C.
QPointF clusterCentre(int overlaySize);

std::vector<GlintParticle> glints(int overlaySize);
std::vector<Dot> dots(int overlaySize);

// The glint's outline in a square frame of side `side` at the origin.
QPainterPath concaveGlintPath(double side, double concavity, double stretchY);

// A particle's scale and opacity `seconds` after the view came on screen.
Pose glintPose(double seconds, double delay);
Pose dotPose(double seconds, double delay);

} // namespace IntelligizingGeometry
