#pragma once

#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

// What an overlay window hosts for one overlay type, at the window's square size. The window's
// bounding shape is the view's drawn region (plus the cancel button), so only what the view draws
// covers the windows below; the view's own hit regions join the panel's in the hit-test list and so
// in the window's input shape.
class OverlayContentView : public QWidget {
    Q_OBJECT

public:
    // A clickable part of the view, in the view's coordinates: a rectangle, or a circle.
    struct HitRegion {
        QString id;
        std::optional<QRectF> frame; // a rectangle when set
        QPointF center;
        double radius = 0;
        std::function<void()> action;
    };

    using QWidget::QWidget;

    // The pixels the view paints, in its own coordinates. Everything by default.
    virtual QRegion drawnRegion() const { return QRegion(rect()); }

    // Regions registered after the panel's own ones ("cancel", "recording", "button"), e.g. the
    // items of a menu around the overlay. None by default.
    virtual std::vector<HitRegion> hitRegions() const { return {}; }

signals:
    // The drawn region or the hit regions changed: the window re-reads both.
    void shapeChanged();
    // Only the drawn region changed (as the view animates): the window re-reads its bounding shape.
    void drawnRegionChanged();
};
