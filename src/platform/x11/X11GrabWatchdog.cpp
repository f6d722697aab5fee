#include "platform/x11/X11GrabWatchdog.h"

#include <optional>

#include <poll.h>

namespace {
std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

X11GrabWatchdog::X11GrabWatchdog(xcb_connection_t *connection, std::chrono::milliseconds limit)
    : m_connection(connection), m_limit(limit)
{
    m_thread = std::thread([this] { run(); });
}

X11GrabWatchdog::~X11GrabWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void X11GrabWatchdog::decisionStarted()
{
    m_replaysAtDecision = m_replaysAtDrainEnd;
    m_decisionSince.store(nowNs());
}

bool X11GrabWatchdog::decisionFinished()
{
    m_decisionSince.store(0);
    return m_replays.load() == m_replaysAtDecision;
}

void X11GrabWatchdog::replay()
{
    // Thread-safe on the shared connection: xcb serialises requests.
    xcb_allow_events(m_connection, XCB_ALLOW_REPLAY_KEYBOARD, XCB_CURRENT_TIME);
    xcb_allow_events(m_connection, XCB_ALLOW_REPLAY_POINTER, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    m_replays.fetch_add(1);
}

void X11GrabWatchdog::run()
{
    const int fd = xcb_get_file_descriptor(m_connection);
    const std::int64_t limitNs = std::chrono::duration_cast<std::chrono::nanoseconds>(m_limit).count();
    // Poll often enough to act within the limit, rarely enough to cost nothing.
    const auto step = m_limit / 4;
    std::optional<std::int64_t> unreadSince;
    std::uint64_t drainsWhenUnread = 0;
    bool replayedForUnread = false;
    std::int64_t replayedDecision = 0;
    while (true) {
        {
            std::unique_lock lock(m_mutex);
            if (m_wake.wait_for(lock, step, [this] { return m_stopping; }))
                return;
        }
        if (xcb_connection_has_error(m_connection))
            return;
        pollfd pfd{fd, POLLIN, 0};
        const bool readable = ::poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN);
        const std::int64_t now = nowNs();
        const std::uint64_t drains = m_drains.load(std::memory_order_relaxed);
        if (!readable || !unreadSince || drains != drainsWhenUnread) {
            unreadSince = readable ? std::optional(now) : std::nullopt;
            drainsWhenUnread = drains;
            replayedForUnread = false;
        } else if (!replayedForUnread && now - *unreadSince >= limitNs) {
            replayedForUnread = true;
            replay();
        }
        const std::int64_t since = m_decisionSince.load();
        if (since != 0 && since != replayedDecision && now - since >= limitNs) {
            replayedDecision = since;
            replay();
        }
    }
}
