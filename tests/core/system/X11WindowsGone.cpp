/*
 * Destroys a client's windows, then polls the root window's _NET_CLIENT_LIST and
 * _NET_ACTIVE_WINDOW until none of the destroyed ids appears in either, or three seconds pass.
 * Each poll reads both properties afresh with blocking round trips on the caller's own connection.
 * Running out of time is not reported: the function simply returns, and the next test proceeds.
 */
#include "X11WindowsGone.h"

#include "platform/x11/XcbReply.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace {

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    // Passing 0 for only_if_exists creates the atom if needed; a failed request gives XCB_NONE.
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

// The windows named by a window-list property of the root (_NET_CLIENT_LIST, _NET_ACTIVE_WINDOW).
std::vector<xcb_window_t> rootWindows(xcb_connection_t *c, xcb_window_t root, xcb_atom_t property)
{
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, property, XCB_ATOM_WINDOW, 0, 4096), nullptr));
    // A missing property, or one not made of 32-bit items, counts as naming no windows.
    if (!reply || reply->format != 32)
        return {};
    const auto *first = static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
    // The value length is in bytes, so dividing by 4 gives the number of 32-bit window ids.
    return {first, first + xcb_get_property_value_length(reply.get()) / 4};
}

} // namespace

void destroyAndWaitUntilUnmanaged(xcb_connection_t *connection, xcb_window_t root,
                                  const std::vector<xcb_window_t> &windows)
{
    // A broken connection or an empty list leaves nothing to destroy or wait for.
    if (!connection || xcb_connection_has_error(connection) || windows.empty())
        return;
    for (const auto window : windows)
        xcb_destroy_window(connection, window);
    // The destroy requests must reach the server before the polling starts.
    xcb_flush(connection);
    const xcb_atom_t clients = internAtom(connection, "_NET_CLIENT_LIST");
    const xcb_atom_t active = internAtom(connection, "_NET_ACTIVE_WINDOW");
    // True while any destroyed window is still listed as managed or still named as active.
    const auto stillKnown = [&] {
        for (const auto property : {clients, active}) {
            const auto known = rootWindows(connection, root, property);
            if (std::any_of(windows.begin(), windows.end(),
                            [&](xcb_window_t w) { return std::find(known.begin(), known.end(), w) != known.end(); }))
                return true;
        }
        return false;
    };
    const QDeadlineTimer deadline(3000);
    // Checks about every 10 ms.
    while (stillKnown() && !deadline.hasExpired())
        QThread::msleep(10);
}
