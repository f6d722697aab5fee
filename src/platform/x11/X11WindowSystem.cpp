/*
 * Answers window queries from EWMH and ICCCM properties on a private xcb connection, and keeps the
 * active window's process id in memory. The constructor subscribes to property changes on the root
 * window and hands the connection's socket to a QSocketNotifier. readEvents drains xcb's event
 * queue; when _NET_ACTIVE_WINDOW changed, it refreshes m_activePid and emits activeWindowChanged.
 * Every query waits for its replies, and that wait can pull events into xcb's queue where the
 * notifier cannot see them, so each query calls scheduleEventCheck to make readEvents run once
 * more from the event loop.
 */
#include "platform/x11/X11WindowSystem.h"

#include "platform/x11/EwmhConnection.h"
#include "platform/x11/XcbReply.h"

#include <xcb/xcb_icccm.h>

#include <QSocketNotifier>

#include <algorithm>

namespace {

// Owners for the reply structs that xcb-ewmh and xcb-icccm fill in and that need their own wipe.
struct WindowsReply {
    // filled is set from the reply call's result, so the wipe runs only on a struct that the
    // library actually filled in.
    xcb_ewmh_get_windows_reply_t data{};
    bool filled = false;
    ~WindowsReply()
    {
        if (filled)
            xcb_ewmh_get_windows_reply_wipe(&data);
    }
};

struct AtomsReply {
    xcb_ewmh_get_atoms_reply_t data{};
    bool filled = false;
    ~AtomsReply()
    {
        if (filled)
            xcb_ewmh_get_atoms_reply_wipe(&data);
    }
};

struct WmClassReply {
    xcb_icccm_get_wm_class_reply_t data{};
    bool filled = false;
    ~WmClassReply()
    {
        if (filled)
            xcb_icccm_get_wm_class_reply_wipe(&data);
    }
};

bool contains(const xcb_ewmh_get_atoms_reply_t &atoms, xcb_atom_t atom)
{
    // Linear search over the atom list; an empty list never matches.
    return std::find(atoms.atoms, atoms.atoms + atoms.atoms_len, atom) != atoms.atoms + atoms.atoms_len;
}

// _NET_WM_NAME (UTF-8) when the client sets it, else the legacy WM_NAME. Both replies are always
// collected so that no reply is left in xcb's queue.
QString windowTitle(xcb_ewmh_connection_t *ewmh, xcb_get_property_cookie_t nameCookie, xcb_connection_t *c,
                    xcb_get_property_cookie_t legacyCookie)
{
    // A _NET_WM_NAME that is present but empty also falls back to WM_NAME, which is decoded with
    // the local 8-bit encoding.
    QString title;
    xcb_ewmh_get_utf8_strings_reply_t name{};
    if (xcb_ewmh_get_wm_name_reply(ewmh, nameCookie, &name, nullptr)) {
        title = QString::fromUtf8(name.strings, int(name.strings_len));
        xcb_ewmh_get_utf8_strings_reply_wipe(&name);
    }
    xcb_icccm_get_text_property_reply_t legacy{};
    if (xcb_icccm_get_wm_name_reply(c, legacyCookie, &legacy, nullptr)) {
        if (title.isEmpty())
            title = QString::fromLocal8Bit(legacy.name, int(legacy.name_len));
        xcb_icccm_get_text_property_reply_wipe(&legacy);
    }
    return title;
}

} // namespace

X11WindowSystem::X11WindowSystem(const QByteArray &displayName, QObject *parent)
    : WindowSystem(parent), m_x(std::make_unique<EwmhConnection>(displayName))
{
    if (!m_x->isValid())
        return;
    // Sets this client's event mask on the root to property changes only, the one event type
    // readEvents looks at.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_x->connection(), m_x->root(), XCB_CW_EVENT_MASK, &mask);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_x->connection()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11WindowSystem::readEvents);
    // Fills m_activePid before the first change arrives; its query also schedules the first
    // readEvents.
    refreshActiveWindow();
}

X11WindowSystem::~X11WindowSystem() = default;

bool X11WindowSystem::isAvailable() const
{
    return m_x->isValid();
}

std::optional<WindowSystem::WindowId> X11WindowSystem::activeWindow() const
{
    if (!m_x->isValid())
        return std::nullopt;
    scheduleEventCheck();
    xcb_window_t window = XCB_NONE;
    auto *ewmh = m_x->ewmh();
    // One round trip. A property set to None counts as no active window.
    if (!xcb_ewmh_get_active_window_reply(ewmh, xcb_ewmh_get_active_window(ewmh, m_x->screenNumber()), &window,
                                          nullptr) ||
        window == XCB_NONE)
        return std::nullopt;
    return window;
}

std::optional<qint64> X11WindowSystem::activeWindowPid() const
{
    // Reads only the cached value and sends no request; -1 stands for none.
    const qint64 pid = m_activePid.load(std::memory_order_acquire);
    return pid < 0 ? std::nullopt : std::optional<qint64>(pid);
}

std::optional<qint64> X11WindowSystem::keyboardFocusPid() const
{
    if (!m_x->isValid())
        return std::nullopt;
    scheduleEventCheck();
    xcb_connection_t *c = m_x->connection();
    XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!focus)
        return std::nullopt;
    // Toolkits may focus a child of their top-level window; the owner is named on the top-level.
    constexpr int kMaxDepth = 8;
    // Example: the focus is on a widget two levels below a top-level that carries _NET_WM_PID.
    // Depths 0 and 1 find no pid and step up to the parent, and depth 2 returns the top-level's
    // pid. Reaching None, PointerRoot, the root, or eight steps gives nothing.
    xcb_window_t window = focus->focus;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT || window == m_x->root())
            return std::nullopt;
        if (const auto pid = pidOf(window))
            return pid;
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree)
            return std::nullopt;
        window = tree->parent;
    }
    return std::nullopt;
}

std::optional<qint64> X11WindowSystem::pidOf(WindowId window) const
{
    // A pid of 0 counts as absent. Costs one round trip and does not check the connection itself;
    // both callers check it first.
    uint32_t pid = 0;
    auto *ewmh = m_x->ewmh();
    if (!xcb_ewmh_get_wm_pid_reply(ewmh, xcb_ewmh_get_wm_pid(ewmh, window), &pid, nullptr) || pid == 0)
        return std::nullopt;
    return static_cast<qint64>(pid);
}

std::vector<WindowSystem::WindowId> X11WindowSystem::windowsFrontToBack() const
{
    std::vector<WindowId> result;
    if (!m_x->isValid())
        return result;
    scheduleEventCheck();
    auto *ewmh = m_x->ewmh();
    WindowsReply list;
    list.filled = xcb_ewmh_get_client_list_stacking_reply(
        ewmh, xcb_ewmh_get_client_list_stacking(ewmh, m_x->screenNumber()), &list.data, nullptr);
    if (!list.filled)
        return result;
    // The property lists bottom to top.
    result.assign(list.data.windows, list.data.windows + list.data.windows_len);
    // Example: [A, B, C] with C on top becomes [C, B, A].
    std::reverse(result.begin(), result.end());
    return result;
}

std::optional<WindowSystem::WindowInfo> X11WindowSystem::windowInfo(WindowId window) const
{
    if (!m_x->isValid() || window == XCB_NONE)
        return std::nullopt;
    scheduleEventCheck();
    xcb_connection_t *c = m_x->connection();
    auto *ewmh = m_x->ewmh();

    // Send every request first, then collect: one round trip's worth of waiting.
    const auto geometryCookie = xcb_get_geometry(c, window);
    const auto translateCookie = xcb_translate_coordinates(c, window, m_x->root(), 0, 0);
    const auto pidCookie = xcb_ewmh_get_wm_pid(ewmh, window);
    const auto classCookie = xcb_icccm_get_wm_class(c, window);
    const auto typeCookie = xcb_ewmh_get_wm_window_type(ewmh, window);
    const auto stateCookie = xcb_ewmh_get_wm_state(ewmh, window);
    const auto extentsCookie = xcb_ewmh_get_frame_extents(ewmh, window);
    const auto nameCookie = xcb_ewmh_get_wm_name(ewmh, window);
    const auto legacyNameCookie = xcb_icccm_get_wm_name(c, window);

    // Every reply is collected before the geometry check below, so an early return leaves nothing
    // queued.
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, translateCookie, nullptr));
    uint32_t pid = 0;
    const bool hasPid = xcb_ewmh_get_wm_pid_reply(ewmh, pidCookie, &pid, nullptr) && pid != 0;
    WmClassReply wmClass;
    wmClass.filled = xcb_icccm_get_wm_class_reply(c, classCookie, &wmClass.data, nullptr);
    AtomsReply types;
    types.filled = xcb_ewmh_get_wm_window_type_reply(ewmh, typeCookie, &types.data, nullptr);
    AtomsReply states;
    states.filled = xcb_ewmh_get_wm_state_reply(ewmh, stateCookie, &states.data, nullptr);
    xcb_ewmh_get_extents_reply_t extents{};
    const bool hasExtents = xcb_ewmh_get_frame_extents_reply(ewmh, extentsCookie, &extents, nullptr);
    const QString title = windowTitle(ewmh, nameCookie, c, legacyNameCookie);

    if (!geometry)
        return std::nullopt; // the window is gone

    WindowInfo info;
    info.id = window;
    if (hasPid)
        info.pid = pid;
    if (wmClass.filled) {
        info.wmClassInstance = QString::fromLocal8Bit(wmClass.data.instance_name);
        info.wmClassName = QString::fromLocal8Bit(wmClass.data.class_name);
    }
    info.title = title;
    // No type at all means a normal window (EWMH); transient dialogs count as the application's own.
    info.isOrdinary = !types.filled || types.data.atoms_len == 0 ||
                      contains(types.data, ewmh->_NET_WM_WINDOW_TYPE_NORMAL) ||
                      contains(types.data, ewmh->_NET_WM_WINDOW_TYPE_DIALOG);
    // Only _NET_WM_STATE_HIDDEN is consulted; a missing state property counts as shown.
    info.isHidden = states.filled && contains(states.data, ewmh->_NET_WM_STATE_HIDDEN);
    if (origin) {
        // The translated origin is the client area's top-left in root coordinates, and the frame
        // extents grow it to the decorated frame. Example: origin (100, 50), size 800×600, extents
        // left 2, right 2, top 30, bottom 2 give (98, 20) at 804×632. Without a translation reply,
        // frame keeps its default.
        QRect frame(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        if (hasExtents)
            frame.adjust(-int(extents.left), -int(extents.top), int(extents.right), int(extents.bottom));
        info.frame = frame;
    }
    return info;
}

bool X11WindowSystem::activateWindow(WindowId window)
{
    if (!m_x->isValid() || window == XCB_NONE)
        return false;
    // The current active window is passed as the requestor's active window, or None when there is
    // none.
    const auto current = activeWindow();
    // Source 2 ("pager"/other): a request on the user's behalf, which window managers honour over
    // their focus-stealing rules.
    const auto cookie = xcb_ewmh_request_change_active_window(m_x->ewmh(), m_x->screenNumber(), window,
                                                              XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, XCB_CURRENT_TIME,
                                                              current.value_or(XCB_NONE));
    // xcb_request_check flushes and waits. A true result only means the server raised no error;
    // the window manager is free to ignore the request.
    XcbError error(xcb_request_check(m_x->connection(), cookie));
    return !error;
}

void X11WindowSystem::scheduleEventCheck() const
{
    // Waiting for a reply may move events into xcb's queue, where the socket notifier cannot see
    // them; look at the queue once the event loop runs. One pending look is enough.
    if (m_eventCheckPending.exchange(true))
        return;
    // Queued, so readEvents runs later in the event loop of this object's thread. The const_cast
    // is needed because queries are const while draining changes state.
    QMetaObject::invokeMethod(const_cast<X11WindowSystem *>(this), &X11WindowSystem::readEvents, Qt::QueuedConnection);
}

void X11WindowSystem::readEvents()
{
    // Cleared before draining, so the activeWindow call in refreshActiveWindow can schedule a new
    // check for any events its reply wait pulls in.
    m_eventCheckPending.store(false);
    bool activeChanged = false;
    while (XcbEvent event{xcb_poll_for_event(m_x->connection())}) {
        // The high bit marks events sent by another client; masking it off lets those count too.
        // Every other event type is dropped.
        if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
            continue;
        const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
        if (property->window == m_x->root() && property->atom == m_x->ewmh()->_NET_ACTIVE_WINDOW)
            activeChanged = true;
    }
    // Several changes within one drain lead to a single refresh and a single signal.
    if (activeChanged) {
        refreshActiveWindow();
        emit activeWindowChanged();
    }
}

void X11WindowSystem::refreshActiveWindow()
{
    const auto window = activeWindow();
    const auto pid = window ? pidOf(*window) : std::nullopt;
    // The release store pairs with the acquire load in activeWindowPid. The value is -1 when there
    // is no active window or that window names no pid.
    m_activePid.store(pid.value_or(-1), std::memory_order_release);
}
