#include "platform/x11/X11InputConnection.h"

#include "platform/x11/XcbReply.h"
#include "platform/x11/XkbInclude.h"

#include <xcb/xinput.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <QMetaObject>
#include <QSocketNotifier>

std::shared_ptr<X11InputConnection> X11InputConnection::shared()
{
    static std::weak_ptr<X11InputConnection> instance;
    if (auto existing = instance.lock(); existing && !existing->isBroken())
        return existing;
    auto created = open();
    if (created)
        instance = created;
    return created;
}

std::shared_ptr<X11InputConnection> X11InputConnection::open()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return nullptr;
    }
    std::shared_ptr<X11InputConnection> created(new X11InputConnection(connection, screenNumber));
    if (!created->setUp())
        return nullptr;
    return created;
}

X11InputConnection::X11InputConnection(xcb_connection_t *connection, int screenNumber) : m_connection(connection)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (it.rem)
        m_root = it.data->root;
}

X11InputConnection::~X11InputConnection()
{
    m_notifier.reset();
    m_watchdog.reset(); // its thread uses the connection
    xcb_disconnect(m_connection);
}

bool X11InputConnection::isBroken() const
{
    return xcb_connection_has_error(m_connection) != 0;
}

bool X11InputConnection::setUp()
{
    if (m_root == XCB_NONE)
        return false;
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint8_t firstError = 0;
    if (!xkb_x11_setup_xkb_extension(m_connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, &major, &minor, &m_xkbFirstEvent,
                                     &firstError))
        return false;
    m_keyboardDeviceId = xkb_x11_get_core_keyboard_device_id(m_connection);
    if (!m_keymap.load(m_connection, m_keyboardDeviceId))
        return false;

    // Keymap and layout changes, and the lock state (Caps Lock, current group).
    const std::uint16_t events =
        XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    const std::uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                   XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                                   XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                                   XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    const std::uint16_t stateParts = XCB_XKB_STATE_PART_MODIFIER_LOCK | XCB_XKB_STATE_PART_GROUP_BASE |
                                     XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.affectState = stateParts;
    details.stateDetails = stateParts;
    XcbError selectError(xcb_request_check(
        m_connection,
        xcb_xkb_select_events_aux_checked(m_connection, static_cast<xcb_xkb_device_spec_t>(m_keyboardDeviceId), events,
                                          0, 0, mapParts, mapParts, &details)));
    if (selectError)
        return false;

    // Auto-repeat sends repeated presses without releases in between, as a held key does elsewhere.
    XcbReply<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(
        m_connection,
        xcb_xkb_per_client_flags(m_connection, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                 XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
        nullptr));

    // XInput 2.2 for raw key events (observing modifiers without taking them from anyone).
    const xcb_query_extension_reply_t *xinput = xcb_get_extension_data(m_connection, &xcb_input_id);
    if (xinput && xinput->present) {
        XcbReply<xcb_input_xi_query_version_reply_t> version(
            xcb_input_xi_query_version_reply(m_connection, xcb_input_xi_query_version(m_connection, 2, 2), nullptr));
        if (version && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 2)))
            m_xinputOpcode = xinput->major_opcode;
    }

    m_watchdog = std::make_unique<X11GrabWatchdog>(m_connection, std::chrono::milliseconds(150), [this] {
        // From the watchdog's thread: read what its replay may have queued, on the GUI thread.
        QMetaObject::invokeMethod(this, &X11InputConnection::drain, Qt::QueuedConnection);
    });
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11InputConnection::drain);
    scheduleDrain();
    return true;
}

void X11InputConnection::scheduleDrain()
{
    if (m_drainScheduled)
        return;
    m_drainScheduled = true;
    QMetaObject::invokeMethod(this, &X11InputConnection::drain, Qt::QueuedConnection);
}

void X11InputConnection::drain()
{
    m_drainScheduled = false;
    if (m_watchdog)
        m_watchdog->noteDrained();
    while (XcbEvent event{xcb_poll_for_event(m_connection)}) {
        m_lastReadTime = std::chrono::steady_clock::now();
        dispatch(event.get());
    }
    if (m_watchdog)
        m_watchdog->noteDrainFinished();
    if (isBroken() && m_notifier)
        m_notifier->setEnabled(false);
}

void X11InputConnection::dispatch(const xcb_generic_event_t *event)
{
    if (m_xkbFirstEvent != 0 && (event->response_type & 0x7f) == m_xkbFirstEvent) {
        handleXkbEvent(event);
        return;
    }
    if (m_listener)
        m_listener(event);
}

void X11InputConnection::handleXkbEvent(const xcb_generic_event_t *event)
{
    // Every XKB event shares this header; the second byte tells which one it is.
    const auto xkbType = reinterpret_cast<const std::uint8_t *>(event)[1];
    switch (xkbType) {
    case XCB_XKB_STATE_NOTIFY:
        m_keymap.updateState(*reinterpret_cast<const xcb_xkb_state_notify_event_t *>(event));
        break;
    case XCB_XKB_NEW_KEYBOARD_NOTIFY:
    case XCB_XKB_MAP_NOTIFY:
        m_keymap.load(m_connection, m_keyboardDeviceId);
        break;
    default:
        break;
    }
}
