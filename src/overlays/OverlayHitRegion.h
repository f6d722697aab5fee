#pragma once

#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QString>

#include <functional>
#include <optional>

// One clickable part of an overlay, in global coordinates (origin top-left, y down): a rectangle,
// or a circle with the centre and radius the view drew.
struct OverlayHitRegion {
    QString id;
    std::optional<QRectF> frame; // square regions only
    QPointF center;              // circles only
    double radius = 0;           // circles only
    bool isSquare = false;
    std::function<void()> action;

    // Rectangles hold their left and top edges, not the right and bottom ones; a circle holds the
    // points at most `radius` from its centre.
    bool contains(const QPointF &point) const;
    // The region's pixels, relative to `origin` (a window's top-left corner).
    QRegion pixelRegion(const QPoint &origin) const;
};
