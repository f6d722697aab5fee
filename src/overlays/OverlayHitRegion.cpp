/*
 * Tests points against one hit region and turns it into a window-relative pixel region, as a
 * rectangle or a circle depending on isSquare.
 */
#include "overlays/OverlayHitRegion.h"

#include <QLineF>

#include <cmath>

bool OverlayHitRegion::contains(const QPointF &point) const
{
    if (isSquare) {
        if (!frame)
            return false;
        return point.x() >= frame->left() && point.x() < frame->right() && point.y() >= frame->top() &&
               point.y() < frame->bottom();
    }
    return QLineF(center, point).length() <= radius;
}

QRegion OverlayHitRegion::pixelRegion(const QPoint &origin) const
{
    if (isSquare) {
        if (!frame)
            return {};
        return QRegion(frame->translated(-QPointF(origin)).toAlignedRect());
    }
    const double left = center.x() - radius - origin.x();
    const double top = center.y() - radius - origin.y();
    // The circle becomes an ellipse in its bounding square: centre (100,100), radius 12 and origin
    // (80,80) give a 24×24 square at (8,8).
    const int side = static_cast<int>(std::lround(2 * radius));
    return QRegion(QRect(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)), side, side),
                   QRegion::Ellipse);
}
