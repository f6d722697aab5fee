#pragma once

#include <QRegion>

#include <memory>

class QWindow;

// The shape of a top-level window as the window system knows it: where it takes pointer input
// (elsewhere clicks reach the window below) and which of its pixels exist at all (the rest shows the
// windows below, also without a compositing manager). Regions are in the window's own coordinates.
class WindowShapes {
public:
    virtual ~WindowShapes() = default;

    virtual void setInputRegion(QWindow &window, const QRegion &region) = 0;
    virtual void setBoundingRegion(QWindow &window, const QRegion &region) = 0;
    // Shown on every virtual desktop. Before and after the window is mapped.
    virtual void makeSticky(QWindow &window) = 0;
    // A compositing manager runs: translucent windows are blended with what lies below. Without one
    // the X server shows a translucent window's clear pixels black even outside its bounding shape,
    // so windows are then made opaque and shaped.
    virtual bool hasCompositingManager() const { return false; }

    // X Shape on the application's own X connection; without X (offscreen tests) every call does nothing.
    static std::unique_ptr<WindowShapes> create();
};
