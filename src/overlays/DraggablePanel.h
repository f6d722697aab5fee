#pragma once

#include "overlays/OverlayDragTracker.h"

#include <QColor>
#include <QWidget>

#include <functional>

class HitTestManager;

// The overlay window of one screen: frameless, above other windows, never focused, see-through
// outside its input shape. Wherever it takes a left press, the window follows the pointer once it
// has moved more than 5 pixels; a shorter move is a click, which goes to the hit regions, or to the
// floating button's own tap. A drag clicks nothing, not even where it started.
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
    // The press was on the floating button, whose tap is its own.
    bool m_pressOnButton = false;
    std::function<void()> m_onTap;
    std::function<void(const QPoint &)> m_onDragEnded;
};
