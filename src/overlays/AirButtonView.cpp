/*
 * Draws the floating button and tracks hover and the context menu. The side is computed from
 * UserDefaults on each call, so a changed size or transparency setting shows on the next paint.
 * The cached image is redrawn only when the needed pixel width changes.
 */
#include "overlays/AirButtonView.h"

#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "overlays/AirButtonGeometry.h"
#include "overlays/FloatingRecordButtonImage.h"
#include "overlays/OverlaySettings.h"

#include <QContextMenuEvent>
#include <QPainter>

#include <cmath>

AirButtonView::AirButtonView(UserDefaults &defaults, AirButtonMenuActions menuActions, QWidget *parent)
    : OverlayContentView(parent), m_defaults(defaults), m_menuActions(std::move(menuActions))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
}

AirButtonView::~AirButtonView()
{
    // Hides any open menu and schedules its deletion.
    dropMenu();
}

void AirButtonView::dropMenu()
{
    // A menu entry may remove this view while the menu is still emitting its signal: the menu goes
    // after that.
    if (m_menu) {
        // Deletion is deferred so that a menu still emitting its signal is not deleted under
        // itself.
        m_menu->hide();
        m_menu->deleteLater();
        m_menu = nullptr;
    }
}

double AirButtonView::side() const
{
    return AirButtonGeometry::buttonSide(m_defaults.intValue(OverlaySettings::buttonSize));
}

void AirButtonView::setHovering(bool hovering)
{
    // Only a real change triggers a repaint.
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    update();
}

QRegion AirButtonView::drawnRegion() const
{
    // The circle at its hovered size, within the window.
    const double d = std::min(side() * AirButtonGeometry::kHoverScale + 1, double(width()));
    const QRectF circle(width() / 2.0 - d / 2, height() / 2.0 - d / 2, d, d);
    return QRegion(circle.toAlignedRect(), QRegion::Ellipse);
}

void AirButtonView::enterEvent(QEnterEvent *event)
{
    OverlayContentView::enterEvent(event);
    setHovering(true);
}

void AirButtonView::leaveEvent(QEvent *event)
{
    OverlayContentView::leaveEvent(event);
    setHovering(false);
}

void AirButtonView::contextMenuEvent(QContextMenuEvent *event)
{
    // Accepted, so the event does not reach a parent widget.
    event->accept();
    openContextMenu(event->globalPos());
}

void AirButtonView::openContextMenu(const QPoint &globalPosition)
{
    // Only one menu exists at a time: any earlier one is dropped first.
    dropMenu();
    m_menu = new AirButtonContextMenu(m_menuActions); // freed by dropMenu()
    LogManager::shared().log(LogLevel::info, QStringLiteral("AirButtonView - context menu opened"));
    m_menu->popup(globalPosition);
}

void AirButtonView::paintEvent(QPaintEvent *event)
{
    (void)event;
    const double s = side() * (m_hovering ? AirButtonGeometry::kHoverScale : 1.0);
    // Rounded up to whole device pixels: a side of 100, hovered (102) at ratio 2, gives 204.
    // Entering or leaving hover therefore changes the width and redraws the image.
    const int pixels = int(std::ceil(s * devicePixelRatioF()));
    if (m_image.width() != pixels) {
        m_image = FloatingRecordButtonImage::image(pixels);
        // With the ratio set, drawImage() treats the image as s logical units wide.
        m_image.setDevicePixelRatio(devicePixelRatioF());
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A transparency of 25 gives opacity 0.75.
    painter.setOpacity(AirButtonGeometry::imageOpacity(m_defaults.intValue(OverlaySettings::buttonTransparency)));
    // Centred the same way as drawnRegion(), so the image sits inside the input shape.
    const QRectF target(width() / 2.0 - s / 2, height() / 2.0 - s / 2, s, s);
    painter.drawImage(target, m_image);
}
