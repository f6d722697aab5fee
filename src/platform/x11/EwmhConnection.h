#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <QByteArray>

#include <memory>

// One connection of our own to the X server with the EWMH atoms interned. Everything xcb hands
// out through it is freed with it. xcb connections may be used from several threads.
class EwmhConnection {
public:
    // Connects to `displayName` (empty: $DISPLAY). Check isValid() before use.
    explicit EwmhConnection(const QByteArray &displayName = {});
    ~EwmhConnection();
    EwmhConnection(const EwmhConnection &) = delete;
    EwmhConnection &operator=(const EwmhConnection &) = delete;

    bool isValid() const { return m_valid; }
    xcb_connection_t *connection() const { return m_connection; }
    xcb_ewmh_connection_t *ewmh() { return &m_ewmh; }
    int screenNumber() const { return m_screenNumber; }
    xcb_window_t root() const { return m_root; }

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_ewmh_connection_t m_ewmh{};
    int m_screenNumber = 0;
    xcb_window_t m_root = XCB_NONE;
    bool m_ewmhReady = false;
    bool m_valid = false;
};
