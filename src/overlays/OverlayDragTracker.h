#pragma once

#include <QPoint>

#include <optional>

// Tells a drag of an overlay window from a tap: the window follows the pointer once it has moved
// more than 5 pixels from the press; a release before that is a tap.
class OverlayDragTracker {
public:
    static constexpr double kDragThreshold = 5.0;

    enum class Outcome { none, tap, drop };

    void press(const QPoint &pointer, const QPoint &windowOrigin);
    // The window's new origin while dragging; none before the threshold or without a press.
    std::optional<QPoint> move(const QPoint &pointer);
    Outcome release();

    bool isPressed() const { return m_initialMouseLocation.has_value(); }
    bool isDragging() const { return m_isDragging; }

private:
    std::optional<QPoint> m_initialMouseLocation;
    std::optional<QPoint> m_initialWindowOrigin;
    bool m_isDragging = false;
};
