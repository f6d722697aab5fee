/*
 * Tells a tap from a drag. press stores the pointer and the window origin, move returns a new
 * origin once the pointer has strayed past the threshold, and release reports the outcome and
 * clears the state for the next press.
 */
#include "overlays/OverlayDragTracker.h"

#include <QLineF>

void OverlayDragTracker::press(const QPoint &pointer, const QPoint &windowOrigin)
{
    m_initialMouseLocation = pointer;
    m_initialWindowOrigin = windowOrigin;
    m_isDragging = false;
}

std::optional<QPoint> OverlayDragTracker::move(const QPoint &pointer)
{
    if (!m_initialMouseLocation || !m_initialWindowOrigin)
        return std::nullopt;
    const QPoint delta = pointer - *m_initialMouseLocation;
    // Once set, dragging stays on until release, even if the pointer comes back within 5 pixels of
    // the press.
    if (QLineF(QPointF(), QPointF(delta)).length() > kDragThreshold)
        m_isDragging = true;
    if (!m_isDragging)
        return std::nullopt;
    return *m_initialWindowOrigin + delta;
}

OverlayDragTracker::Outcome OverlayDragTracker::release()
{
    const bool pressed = isPressed();
    const bool dragging = m_isDragging;
    m_initialMouseLocation.reset();
    m_initialWindowOrigin.reset();
    m_isDragging = false;
    if (!pressed)
        return Outcome::none;
    return dragging ? Outcome::drop : Outcome::tap;
}
