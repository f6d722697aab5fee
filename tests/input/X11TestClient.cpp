/*
 * Gives the tests a second X client, connected only when the private X server is in use, which
 * owns a focused window and drives keyboard and mouse through XTest. The constructor finds the
 * root window of the preferred screen and sets m_valid only if XTest is present. openFocusedWindow
 * must come before reading events, since only that window's key and button events are queued. key,
 * button and tapKey send fake input and flush without waiting. received, hasReceived and
 * clearReceived first drain pending events into m_received. The destructor releases every key
 * still held and does a round trip before disconnecting.
 */
#include "input/X11TestClient.h"

#include "input/PrivateXServer.h"

#include "platform/x11/XcbReply.h"

#include <xcb/xtest.h>

#include <QDeadlineTimer>
#include <QThread>
#include <QtGlobal>

X11TestClient::X11TestClient()
{
    // Without the private server nothing connects: m_connection stays null, m_valid stays false,
    // and the destructor returns at once.
    if (!PrivateXServer::use())
        return;
    int screenNumber = 0;
    // With a null display name xcb_connect uses the DISPLAY environment variable and writes the
    // preferred screen number into screenNumber.
    m_connection = xcb_connect(nullptr, &screenNumber);
    if (!m_connection || xcb_connection_has_error(m_connection))
        return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // Steps the roots iterator to the preferred screen; with screenNumber 0 no step is taken and
    // the first root is used, and it.rem stops the walk if fewer screens are listed.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return;
    m_root = it.data->root;
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(m_connection, &xcb_test_id);
    m_valid = xtest && xtest->present;
}

X11TestClient::~X11TestClient()
{
    if (!m_connection)
        return;
    // Nothing of this test may reach the next one: keys left down are released, and the round trip
    // has the server handle every key sent before this client goes (a closing client's last requests
    // were otherwise handled in the middle of the next test's keys).
    for (const auto xKey : m_heldKeys)
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, xKey, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // The round trip is skipped on a connection already in error, because no reply would come.
    if (!xcb_connection_has_error(m_connection))
        sync();
    if (m_window != XCB_NONE)
        xcb_destroy_window(m_connection, m_window);
    xcb_flush(m_connection);
    xcb_disconnect(m_connection);
}

void X11TestClient::sync()
{
    // The reply is not read: the server answers GetInputFocus only after handling every earlier
    // request on this connection, so waiting for it is the point.
    XcbReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

bool X11TestClient::openFocusedWindow()
{
    if (!m_valid)
        return false;
    m_window = xcb_generate_id(m_connection);
    // Values follow the bit order of the mask: override-redirect (1) comes before the event mask,
    // as X requires.
    const std::uint32_t values[] = {1, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                           XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                           XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    // Override-redirect: the window manager leaves it alone, so it maps at once where we put it.
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, 100, 100, 400, 300, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                      values);
    xcb_map_window(m_connection, m_window);
    xcb_flush(m_connection);
    const QDeadlineTimer deadline(5000);
    bool mapped = false;
    while (!mapped && !deadline.hasExpired()) {
        // Masking with 0x7f clears the bit the server sets on events sent by SendEvent, so those
        // count as MapNotify too.
        while (XcbEvent event{xcb_poll_for_event(m_connection)}) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY)
                mapped = true;
        }
        // Polls every 5 ms until MapNotify arrives or the 5000 ms deadline passes.
        if (!mapped)
            QThread::msleep(5);
    }
    if (!mapped)
        return false;
    // Focus is set only after MapNotify, since X refuses focus to a window that is not viewable.
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
    // Moves the pointer to root coordinates (300, 250), the centre of the window at 100,100 sized
    // 400x300 (100+200, 100+150).
    xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, 300, 250, 0);
    // The focus change and pointer move are handled before the caller sends its first key.
    sync();
    return true;
}

void X11TestClient::key(std::uint8_t xKey, bool press)
{
    // m_heldKeys lets the destructor release what is still down; releasing a key that is not in
    // the set erases nothing.
    if (press)
        m_heldKeys.insert(xKey);
    else
        m_heldKeys.erase(xKey);
    xcb_test_fake_input(m_connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, xKey, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                        0);
    // Flushed but not waited for; callers use sync when the server must have handled the key.
    xcb_flush(m_connection);
}

void X11TestClient::button(std::uint8_t xButton, bool press)
{
    // Buttons are not recorded in m_heldKeys, so the destructor releases none of them.
    xcb_test_fake_input(m_connection, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, xButton, XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
    xcb_flush(m_connection);
}

void X11TestClient::tapKey(std::uint8_t xKey)
{
    key(xKey, true);
    key(xKey, false);
}

void X11TestClient::pump()
{
    while (XcbEvent event{xcb_poll_for_event(m_connection)}) {
        const std::uint8_t type = event->response_type & 0x7f;
        // Keeps only types 2 to 5, key press and release and button press and release. Those
        // events share a layout, so detail is read through the key press struct for buttons as
        // well.
        if (type >= XCB_KEY_PRESS && type <= XCB_BUTTON_RELEASE) {
            const auto *e = reinterpret_cast<const xcb_key_press_event_t *>(event.get());
            m_received.push_back({type, e->detail});
        }
    }
}

// The reference is valid until the next pump or clearReceived changes the vector.
const std::vector<X11TestClient::Received> &X11TestClient::received()
{
    pump();
    return m_received;
}

bool X11TestClient::hasReceived(std::uint8_t type, std::uint8_t detail)
{
    for (const auto &r : received()) {
        if (r.type == type && r.detail == detail)
            return true;
    }
    return false;
}

void X11TestClient::clearReceived()
{
    // Draining first means events already queued are thrown away as well, instead of turning up in
    // the next received().
    pump();
    m_received.clear();
}
