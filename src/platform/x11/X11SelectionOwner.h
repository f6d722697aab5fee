#pragma once

#include "platform/SelectionOwner.h"
#include "platform/x11/LazyEwmhConnection.h"

#include <xcb/xcb.h>

#include <QByteArray>

#include <optional>

// SelectionOwner over the X server: the PRIMARY owner's window and the active window belong to one
// application when they were made by the same client, which the server tells by the client part
// of the resource ids it hands out (the same mask for every client).
class X11SelectionOwner final : public SelectionOwner {
public:
    explicit X11SelectionOwner(const QByteArray &displayName = {});

    Holder primaryHolder() override;

    // Whether two resource ids were made by the same client.
    static bool sameClient(xcb_window_t a, xcb_window_t b, uint32_t resourceIdMask);

private:
    std::optional<xcb_window_t> activeWindow();

    LazyEwmhConnection m_x;
};
