#pragma once

#include "overlays/OverlayDragTracker.h"

#include <QColor>
#include <QWidget>

#include <functional>

class HitTestManager;

// The overlay window of one screen: frameless, above other windows, never focused, see-through
// outside its hit regions (its input shape). It passes left clicks to the hit regions; a press on
// the floating button's region instead starts the button's own tap-or-drag handling.
class DraggablePanel : public QWidget {
    Q_OBJECT

public:
    // A translucent panel is blended with what lies below (which needs a compositing manager); an
    // opaque one shows only its bounding shape.
    explicit DraggablePanel(HitTestManager &hitTest, bool translucent = true, QWidget *parent = nullptr);

    // The floating button was tapped (a press and release that moved at most 5 pixels).
    void setTapHandler(std::function<void()> handler) { m_onTap = std::move(handler); }
    // The window was dropped after a drag, at this origin.
    void setDragEndedHandler(std::function<void(const QPoint &)> handler) { m_onDragEnded = std::move(handler); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    static inline const QColor kOpaqueBackground = QColor(40, 40, 48);

    HitTestManager &m_hitTest;
    OverlayDragTracker m_drag;
    std::function<void()> m_onTap;
    std::function<void(const QPoint &)> m_onDragEnded;
};
