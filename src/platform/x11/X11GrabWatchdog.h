#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// Keeps our synchronous grabs from freezing the keyboard or pointer when the GUI thread does not
// answer: a thread of its own watches the input connection, and when an event has waited unread, or
// a decision has been pending, longer than the limit, it replays whatever our grabs hold frozen to the
// window it was meant for. A replay when nothing is frozen does nothing. (A stopped process stops this
// thread too; hot keys are therefore grabbed without freezing at all.) It sleeps while nothing
// happens: no timer, no polling.
class X11GrabWatchdog {
public:
    // `replayed` runs on the watchdog's thread after each replay: writing the replay may have read
    // waiting events into xcb's queue, where the GUI thread's socket notifier no longer sees them.
    X11GrabWatchdog(xcb_connection_t *connection, std::chrono::milliseconds limit, std::function<void()> replayed = {});
    ~X11GrabWatchdog();
    X11GrabWatchdog(const X11GrabWatchdog &) = delete;
    X11GrabWatchdog &operator=(const X11GrabWatchdog &) = delete;

    // GUI thread: the connection's events are being read, and all were read.
    void noteDrained() { m_drains.fetch_add(1, std::memory_order_relaxed); }
    void noteDrainFinished() { m_replaysAtDrainEnd = m_replays.load(); }
    // GUI thread, around a decision the server waits for. finished() answers false when the watchdog
    // replayed since the events now read were waiting (the event went to the window, whatever the
    // decision).
    void decisionStarted();
    bool decisionFinished();

    // How often the watchdog had to replay.
    std::uint64_t replays() const { return m_replays.load(); }

private:
    void run();
    void replay();
    void wakeThread();

    xcb_connection_t *m_connection;
    const std::chrono::milliseconds m_limit;
    const std::function<void()> m_replayed;
    std::atomic<std::uint64_t> m_drains{0};
    std::atomic<std::int64_t> m_decisionSince{0}; // steady-clock ns; 0 = none pending
    std::atomic<std::uint64_t> m_replays{0};
    std::uint64_t m_replaysAtDecision = 0; // GUI thread
    std::uint64_t m_replaysAtDrainEnd = 0; // GUI thread
    const int m_wakeFd;                    // wakes the thread's poll() for a decision or the end
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};
