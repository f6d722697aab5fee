#include "overlays/DraggablePanel.h"

#include "overlays/HitTestManager.h"
#include "overlays/OverlayRegionIds.h"

#include <QMouseEvent>

#include <utility>

DraggablePanel::DraggablePanel(HitTestManager &hitTest, bool translucent, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::NoDropShadowWindowHint),
      m_hitTest(hitTest)
{
    // Managed by the window manager, which keeps it without a frame, above the other windows, on
    // every desktop and never focused.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    if (translucent) {
        setAttribute(Qt::WA_TranslucentBackground);
    } else {
        // Shows where the shape holds a clickable part that nothing is drawn on, and at antialiased edges.
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, kOpaqueBackground);
        setPalette(palette);
        setAutoFillBackground(true);
    }
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("OverlayPanel"));
    setWindowTitle(QStringLiteral("Ordella overlay"));
}

void DraggablePanel::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // Other buttons stay with the overlay: the window below must not get half a click.
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF global = event->globalPosition();
    const OverlayHitRegion *region = m_hitTest.regionAt(global);
    m_pressOnButton = region && region->id == OverlayRegionIds::button;
    m_drag.press(global.toPoint(), pos());
    if (!m_pressOnButton)
        m_hitTest.leftMouseDown(global);
}

void DraggablePanel::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_drag.isPressed())
        return;
    if (const auto origin = m_drag.move(event->globalPosition().toPoint()))
        move(*origin);
}

void DraggablePanel::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const bool onButton = std::exchange(m_pressOnButton, false);
    switch (m_drag.release()) {
    case OverlayDragTracker::Outcome::tap:
        if (!onButton)
            m_hitTest.leftMouseUp(event->globalPosition());
        else if (m_onTap)
            m_onTap();
        break;
    case OverlayDragTracker::Outcome::drop:
        m_hitTest.cancelPress();
        if (m_onDragEnded)
            m_onDragEnded(pos());
        break;
    case OverlayDragTracker::Outcome::none:
        m_hitTest.leftMouseUp(event->globalPosition());
        break;
    }
}
