/*
 * A flat push button that takes no focus, paints itself as a translucent brand-coloured disc with
 * its "❌" text, and passes mouse presses and releases on to its parent. It reports hover changes
 * through an optional handler.
 */
#include "overlays/HoverableButton.h"

#include "core/AppConstants.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
// The fill alpha rises from 0.33 to 0.5 under the pointer.
constexpr double kRestingAlpha = 0.33;
constexpr double kHoveredAlpha = 0.5;
constexpr int kFontSize = 8;
} // namespace

HoverableButton::HoverableButton(QWidget *parent) : QPushButton(QStringLiteral("❌"), parent)
{
    setToolTip(QStringLiteral("Cancel"));
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    QFont small = font();
    small.setPixelSize(kFontSize);
    setFont(small);
    // A fixed square keeps the painted ellipse a circle.
    setFixedSize(kSide, kSide);
}

void HoverableButton::mousePressEvent(QMouseEvent *event)
{
    // An ignored event propagates to the parent widget.
    event->ignore();
}

void HoverableButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->ignore();
}

void HoverableButton::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    setHovered(true);
}

void HoverableButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    setHovered(false);
}

void HoverableButton::setHovered(bool hovered)
{
    m_isHovered = hovered;
    update();
    // Called on each enter and leave, only when a handler is set.
    if (m_hoverHandler)
        m_hoverHandler(hovered);
}

void HoverableButton::paintEvent(QPaintEvent *event)
{
    (void)event;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = AppConstants::brandColorSecondary();
    fill.setAlphaF(m_isHovered ? kHoveredAlpha : kRestingAlpha);
    painter.setBrush(fill);
    if (m_isHovered)
        painter.setPen(QPen(AppConstants::brandColorSecondary(), 1));
    else
        painter.setPen(Qt::NoPen);
    // The half-pixel inset keeps the 1-pixel hover outline inside the widget.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
