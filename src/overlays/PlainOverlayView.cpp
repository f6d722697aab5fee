/*
 * Fills an overlay with one shape in the secondary brand colour: a circle for the button type, a
 * square with 12-point rounded corners for the others. outline() builds the path for both the
 * painting and drawnRegion(), so the region handed out matches what is painted.
 */
#include "overlays/PlainOverlayView.h"

#include "core/AppConstants.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr double kCornerRadius = 12;

QPainterPath outline(OverlayType type, const QRectF &rect)
{
    QPainterPath path;
    if (type == OverlayType::button)
        path.addEllipse(rect);
    else
        path.addRoundedRect(rect, kCornerRadius, kCornerRadius);
    return path;
}
} // namespace

PlainOverlayView::PlainOverlayView(OverlayType type, QWidget *parent) : OverlayContentView(parent), m_type(type) {}

QRegion PlainOverlayView::drawnRegion() const
{
    // QRegion has an ellipse kind of its own for the circle; the rounded square is flattened to a
    // polygon of its outline.
    if (m_type == OverlayType::button)
        return QRegion(rect(), QRegion::Ellipse);
    return QRegion(outline(m_type, QRectF(rect())).toFillPolygon().toPolygon());
}

void PlainOverlayView::paintEvent(QPaintEvent *event)
{
    (void)event;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline(m_type, QRectF(rect())), AppConstants::brandColorSecondary());
}
