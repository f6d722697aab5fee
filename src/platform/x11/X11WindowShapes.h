#pragma once

#include "platform/WindowShapes.h"

#include <xcb/xcb.h>

// WindowShapes over the X Shape extension and EWMH, on the X connection Qt's windows live on, so the
// shapes are ordered with Qt's own requests (the map in particular).
class X11WindowShapes final : public WindowShapes {
public:
    X11WindowShapes();

    void setInputRegion(QWindow &window, const QRegion &region) override;
    void setBoundingRegion(QWindow &window, const QRegion &region) override;
    void makeSticky(QWindow &window) override;
    bool hasCompositingManager() const override;

private:
    void setShape(QWindow &window, const QRegion &region, quint8 kind);

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    bool m_hasShape = false;
    xcb_atom_t m_netWmDesktop = XCB_NONE;
    xcb_atom_t m_compositingManager = XCB_NONE;
};
