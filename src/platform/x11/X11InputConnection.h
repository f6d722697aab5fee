#pragma once

#include "platform/x11/X11GrabWatchdog.h"
#include "platform/x11/XkbKeymap.h"

#include <xcb/xcb.h>

#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;

// Our own connection to the X server for keyboard and mouse input, separate from the toolkit's:
// it works whatever Qt platform plugin runs (tests use "offscreen") and its grabs and event masks
// never disturb the toolkit's own event handling. Events are read when the socket becomes readable
// (no polling); XKB keymap and state changes are applied here before the listener sees anything.
class X11InputConnection : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void(const xcb_generic_event_t *event)>;

    // The process's one input connection, opened on first use on the GUI thread; null without a
    // display (or when the server lacks XKB).
    static std::shared_ptr<X11InputConnection> shared();
    // A connection of its own, shared with no one: one listener takes a connection's events, so a
    // hook beside the process's own (a test's) needs its own connection.
    static std::shared_ptr<X11InputConnection> open();

    ~X11InputConnection() override;

    xcb_connection_t *connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    bool isBroken() const;

    // XInput 2.2, for raw events; 0 when the server does not offer it.
    std::uint8_t xinputOpcode() const { return m_xinputOpcode; }
    std::int32_t keyboardDeviceId() const { return m_keyboardDeviceId; }

    XkbKeymap &keymap() { return m_keymap; }
    const XkbKeymap &keymap() const { return m_keymap; }

    void setListener(Listener listener) { m_listener = std::move(listener); }

    // Replays what our synchronous grabs hold when the GUI thread has not answered after 150 ms, so
    // the keyboard and pointer are free again within 200 ms.
    X11GrabWatchdog &watchdog() { return *m_watchdog; }

    // After a request that waited for a reply, events may sit in xcb's queue without the socket
    // becoming readable again; this reads them from the event loop.
    void scheduleDrain();

    // When events were last read from the socket (for latency measurements).
    std::chrono::steady_clock::time_point lastReadTime() const { return m_lastReadTime; }

private:
    X11InputConnection(xcb_connection_t *connection, int screenNumber);
    bool setUp();
    void drain();
    void dispatch(const xcb_generic_event_t *event);
    void handleXkbEvent(const xcb_generic_event_t *event);

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    std::uint8_t m_xkbFirstEvent = 0;
    std::uint8_t m_xinputOpcode = 0;
    std::int32_t m_keyboardDeviceId = -1;
    XkbKeymap m_keymap;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<X11GrabWatchdog> m_watchdog;
    Listener m_listener;
    bool m_drainScheduled = false;
    std::chrono::steady_clock::time_point m_lastReadTime;
};
