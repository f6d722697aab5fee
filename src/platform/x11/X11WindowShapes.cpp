/*
 * Gives Qt's own windows X Shape input and bounding regions and a sticky _NET_WM_DESKTOP, using
 * the X connection Qt already uses. The constructor looks up that connection, the first screen's
 * root, whether the Shape extension is present, and two atoms. Each later method returns early
 * when the piece it needs is missing, which covers every method when the application does not run
 * on X11. Requests are flushed straight away rather than left in xcb's output buffer.
 */
#include "platform/x11/X11WindowShapes.h"

#include "platform/x11/XcbReply.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/shape.h>

#include <vector>

namespace {
// _NET_WM_DESKTOP's "all desktops".
constexpr quint32 kAllDesktops = 0xFFFFFFFF;
} // namespace

X11WindowShapes::X11WindowShapes()
{
    // Off X11, or before a QGuiApplication exists, m_connection stays null. That turns every
    // method into a no-op, or into false for hasCompositingManager.
    const auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    m_connection = x11->connection();
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (screens.rem > 0)
        m_root = screens.data->root;
    const xcb_query_extension_reply_t *shape = xcb_get_extension_data(m_connection, &xcb_shape_id);
    m_hasShape = shape && shape->present;
    // Subtracting one from sizeof leaves the terminating NUL out of the atom name. only_if_exists
    // is 0, so the server creates the atom when it lacks it.
    static constexpr char kName[] = "_NET_WM_DESKTOP";
    const XcbReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, sizeof kName - 1, kName), nullptr));
    if (atom)
        m_netWmDesktop = atom->atom;
    // The compositing manager of the X screen owns this selection (one X screen holds every monitor).
    static constexpr char kManager[] = "_NET_WM_CM_S0";
    const QByteArray manager = QByteArray::fromRawData(kManager, sizeof kManager - 1);
    const XcbReply<xcb_intern_atom_reply_t> cm(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(manager.size()), manager.constData()), nullptr));
    if (cm)
        m_compositingManager = cm->atom;
}

// Asks the server on every call, one round trip each time, so a compositor started or stopped
// later is noticed.
bool X11WindowShapes::hasCompositingManager() const
{
    if (!m_connection || m_compositingManager == XCB_NONE)
        return false;
    const XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_compositingManager), nullptr));
    return owner && owner->owner != XCB_NONE;
}

void X11WindowShapes::setInputRegion(QWindow &window, const QRegion &region)
{
    setShape(window, region, XCB_SHAPE_SK_INPUT);
}

void X11WindowShapes::setBoundingRegion(QWindow &window, const QRegion &region)
{
    setShape(window, region, XCB_SHAPE_SK_BOUNDING);
}

void X11WindowShapes::setShape(QWindow &window, const QRegion &region, quint8 kind)
{
    if (!m_connection || !m_hasShape)
        return;
    // Regions come in device-independent pixels; X counts device pixels.
    const qreal ratio = window.devicePixelRatio();
    std::vector<xcb_rectangle_t> rectangles;
    for (const QRect &rect : region) {
        // Example at ratio 1.5: the logical rectangle (10, 10, 21×21) becomes (15, 15, 32×32),
        // since 31.5 rounds to 32.
        const QRect scaled(QPoint(qRound(rect.x() * ratio), qRound(rect.y() * ratio)),
                           QSize(qRound(rect.width() * ratio), qRound(rect.height() * ratio)));
        rectangles.push_back({static_cast<int16_t>(scaled.x()), static_cast<int16_t>(scaled.y()),
                              static_cast<uint16_t>(scaled.width()), static_cast<uint16_t>(scaled.height())});
    }
    // SO_SET replaces the window's whole shape of this kind. An empty region sends no rectangles
    // and leaves an empty shape.
    xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED,
                         static_cast<xcb_window_t>(window.winId()), 0, 0, static_cast<uint32_t>(rectangles.size()),
                         rectangles.data());
    xcb_flush(m_connection);
}

void X11WindowShapes::makeSticky(QWindow &window)
{
    if (!m_connection || m_netWmDesktop == XCB_NONE)
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    // Unmapped: the property is read when the window is mapped; mapped: the window manager is asked.
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, m_netWmDesktop, XCB_ATOM_CARDINAL, 32, 1,
                        &kAllDesktops);
    // EWMH wants this client message sent to the root window with both substructure masks, so that
    // the window manager receives it.
    if (window.isVisible() && m_root != XCB_NONE) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = m_netWmDesktop;
        message.data.data32[0] = kAllDesktops;
        message.data.data32[1] = 1; // asked by an ordinary application
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
    }
    // Flushed in both cases, so the property change does not sit in the output buffer.
    xcb_flush(m_connection);
}
