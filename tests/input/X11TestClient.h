#pragma once

#include <xcb/xcb.h>

#include <QString>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

// Another X client for the input tests: a window of its own that has the keyboard focus (and
// records what reaches it), and a keyboard and mouse driven through XTest, as a user would.
class X11TestClient {
public:
    struct Received {
        std::uint8_t type;   // XCB_KEY_PRESS, XCB_KEY_RELEASE, XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE
        std::uint8_t detail; // X key code or button
    };

    X11TestClient();
    ~X11TestClient();
    X11TestClient(const X11TestClient &) = delete;
    X11TestClient &operator=(const X11TestClient &) = delete;

    // False without a display or without XTest.
    bool isValid() const { return m_valid; }

    // Maps a window under the pointer and gives it the keyboard focus; waits until it is mapped.
    bool openFocusedWindow();
    xcb_window_t window() const { return m_window; }

    void key(std::uint8_t xKey, bool press);
    void button(std::uint8_t xButton, bool press);
    void tapKey(std::uint8_t xKey);

    // What reached the window so far (reads pending events).
    const std::vector<Received> &received();
    bool hasReceived(std::uint8_t type, std::uint8_t detail);
    void clearReceived();

    // A round trip on this connection, so the server has processed everything sent before.
    void sync();

private:
    void pump();

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_window_t m_window = XCB_NONE;
    bool m_valid = false;
    std::vector<Received> m_received;
    std::set<std::uint8_t> m_heldKeys; // pressed by this client and not released yet
};
