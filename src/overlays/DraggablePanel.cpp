#include "overlays/DraggablePanel.h"

#include "overlays/HitTestManager.h"
#include "overlays/OverlayRegionIds.h"

#include <QMouseEvent>

DraggablePanel::DraggablePanel(HitTestManager &hitTest, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::NoDropShadowWindowHint | Qt::X11BypassWindowManagerHint),
      m_hitTest(hitTest)
{
    // Outside the window manager's care: no frame, never focused, exactly where it is put, on every
    // desktop, and stacked above the managed windows when mapped and raised.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_TranslucentBackground);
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
    if (region && region->id == OverlayRegionIds::button) {
        m_drag.press(global.toPoint(), pos());
        return;
    }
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
    if (m_drag.isPressed()) {
        switch (m_drag.release()) {
        case OverlayDragTracker::Outcome::tap:
            if (m_onTap)
                m_onTap();
            break;
        case OverlayDragTracker::Outcome::drop:
            if (m_onDragEnded)
                m_onDragEnded(pos());
            break;
        case OverlayDragTracker::Outcome::none:
            break;
        }
        return;
    }
    m_hitTest.leftMouseUp(event->globalPosition());
}
