#include "platform/x11/X11GrabWatchdog.h"

#include <cerrno>
#include <utility>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

X11GrabWatchdog::X11GrabWatchdog(xcb_connection_t *connection, std::chrono::milliseconds limit,
                                 std::function<void()> replayed)
    : m_connection(connection), m_limit(limit), m_replayed(std::move(replayed)),
      m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (m_wakeFd >= 0)
        m_thread = std::thread([this] { run(); });
}

X11GrabWatchdog::~X11GrabWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    wakeThread();
    if (m_thread.joinable())
        m_thread.join();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void X11GrabWatchdog::wakeThread()
{
    if (m_wakeFd < 0)
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
}

void X11GrabWatchdog::decisionStarted()
{
    m_replaysAtDecision = m_replaysAtDrainEnd;
    m_decisionSince.store(nowNs());
    wakeThread();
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
    if (m_replayed)
        m_replayed();
}

void X11GrabWatchdog::run()
{
    // Sleeps in poll() until the connection has something to read or a decision begins: an idle
    // session costs no wake-ups. Then it looks again after the limit.
    const int xFd = xcb_get_file_descriptor(m_connection);
    while (true) {
        pollfd fds[2] = {{xFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read(m_wakeFd, &count, sizeof count);
        }
        if (xcb_connection_has_error(m_connection) || (fds[0].revents & (POLLERR | POLLHUP)))
            return;
        const bool unread = fds[0].revents & POLLIN;
        const std::uint64_t drains = m_drains.load(std::memory_order_relaxed);
        const std::int64_t decision = m_decisionSince.load();
        {
            std::unique_lock lock(m_mutex);
            if (m_stopping || m_wake.wait_for(lock, m_limit, [this] { return m_stopping; }))
                return;
        }
        if (!unread && decision == 0)
            continue;
        pollfd again{xFd, POLLIN, 0};
        const bool stillUnread = ::poll(&again, 1, 0) > 0 && (again.revents & POLLIN);
        const bool stuckReading = unread && stillUnread && m_drains.load(std::memory_order_relaxed) == drains;
        const bool stuckDeciding = decision != 0 && m_decisionSince.load() == decision;
        if (stuckReading || stuckDeciding)
            replay();
    }
}
