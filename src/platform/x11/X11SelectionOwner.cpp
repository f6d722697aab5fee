#include "platform/x11/X11SelectionOwner.h"

#include "platform/x11/XcbReply.h"

X11SelectionOwner::X11SelectionOwner(const QByteArray &displayName) : m_x(displayName) {}

bool X11SelectionOwner::sameClient(xcb_window_t a, xcb_window_t b, uint32_t resourceIdMask)
{
    return (a & ~resourceIdMask) == (b & ~resourceIdMask);
}

std::optional<xcb_window_t> X11SelectionOwner::activeWindow()
{
    xcb_window_t window = XCB_NONE;
    auto *ewmh = m_x->ewmh();
    if (xcb_ewmh_get_active_window_reply(ewmh, xcb_ewmh_get_active_window(ewmh, m_x->screenNumber()), &window,
                                         nullptr) &&
        window != XCB_NONE)
        return window;
    // A window manager that does not publish the active window: the keyboard focus tells the same.
    xcb_connection_t *c = m_x->connection();
    XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
        focus->focus == m_x->root())
        return std::nullopt;
    return focus->focus;
}

SelectionOwner::Holder X11SelectionOwner::primaryHolder()
{
    if (!m_x->isValid())
        return Holder::nobody;
    xcb_connection_t *c = m_x->connection();
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, XCB_ATOM_PRIMARY), nullptr));
    if (!owner || owner->owner == XCB_NONE)
        return Holder::nobody;
    const std::optional<xcb_window_t> active = activeWindow();
    if (!active)
        return Holder::otherApplication;
    return sameClient(owner->owner, *active, xcb_get_setup(c)->resource_id_mask) ? Holder::activeApplication
                                                                                 : Holder::otherApplication;
}
