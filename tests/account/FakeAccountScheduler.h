/*
 * Replaces the real account scheduler in tests with a clock that only moves when the test says so.
 * after() and every() queue actions in a multimap keyed by due time. advance() takes them out in
 * time order, setting now() to each due time before running the action. A repeating timer queues
 * its next tick one interval ahead before each run. A shared alive flag, cleared when the returned
 * handle is destroyed, makes the queued ticks skip. Actions whose context object is gone are
 * dropped too.
 */
#pragma once

#include "account/AccountScheduler.h"

#include <QPointer>
#include <QTimer>

#include <map>
#include <memory>
#include <vector>

// A clock the test moves by hand. Zero delays run from the event loop as with the real scheduler;
// every other delay and repeating timer waits until advance() passes its time.
class FakeAccountScheduler : public AccountScheduler {
public:
    // A fixed UTC start keeps now() the same on every run unless a test passes its own.
    explicit FakeAccountScheduler(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC))
        : m_now(std::move(start))
    {
    }

    QDateTime now() const override { return m_now; }

    void after(std::chrono::milliseconds delay, QObject *context, std::function<void()> action) override
    {
        // A negative delay is treated like zero, so it also goes to the event loop instead of the
        // queue.
        if (delay.count() <= 0) {
            QTimer::singleShot(0, context, std::move(action));
            return;
        }
        // The multimap inserts at the end of an equal-key range, so actions due at the same time
        // run in the order they were queued. One-shots carry no alive flag and cannot be
        // cancelled.
        m_pending.emplace(m_now.addMSecs(delay.count()), Entry{QPointer<QObject>(context), std::move(action), {}});
    }

    std::unique_ptr<Repeating> every(std::chrono::milliseconds interval, QObject *context,
                                     std::function<void()> action) override
    {
        // The flag is shared by the handle and every queued tick, so destroying the handle stops
        // all later ticks without searching the queue.
        auto alive = std::make_shared<bool>(true);
        auto handle = std::make_unique<Handle>(alive);
        ++m_repeatingCount;
        // The shared_ptr lets each re-queued lambda call the same callable instead of holding its
        // own copy.
        scheduleRepeat(interval, QPointer<QObject>(context), std::make_shared<std::function<void()>>(std::move(action)),
                       alive);
        return handle;
    }

    // Moves the clock forward, running every action that falls due, in time order.
    void advance(std::chrono::milliseconds duration)
    {
        const QDateTime end = m_now.addMSecs(duration.count());
        // begin() is read again on each pass, so a tick that a running action queues at or before
        // end also runs in this advance. Example: every(10s) then advance(25s) runs at 10 s and 20
        // s and leaves one tick due at 30 s.
        while (!m_pending.empty() && m_pending.begin()->first <= end) {
            // The node leaves the map before its action runs, so the action can insert new entries
            // safely.
            auto node = m_pending.extract(m_pending.begin());
            m_now = node.key();
            Entry &entry = node.mapped();
            if (entry.alive && !*entry.alive)
                continue;
            if (entry.context)
                entry.action();
        }
        // The clock lands exactly on end, even if nothing was due.
        m_now = end;
    }

    // Delays still to come, from now, in milliseconds (live repeating timers included).
    std::vector<qint64> pendingDelays() const
    {
        std::vector<qint64> delays;
        for (const auto &[due, entry] : m_pending) {
            // Cancelled ticks stay in the map until advance() reaches and discards them, so they
            // are filtered out here.
            if (!entry.alive || *entry.alive)
                delays.push_back(m_now.msecsTo(due));
        }
        return delays;
    }

    int repeatingTimersMade() const { return m_repeatingCount; }

private:
    struct Entry {
        QPointer<QObject> context;
        std::function<void()> action;
        std::shared_ptr<bool> alive;
    };
    class Handle : public Repeating {
    public:
        explicit Handle(std::shared_ptr<bool> alive) : m_alive(std::move(alive)) {}
        ~Handle() override { *m_alive = false; }

    private:
        std::shared_ptr<bool> m_alive;
    };

    void scheduleRepeat(std::chrono::milliseconds interval, QPointer<QObject> context,
                        std::shared_ptr<std::function<void()>> action, std::shared_ptr<bool> alive)
    {
        // The next tick is due one interval after this tick's due time, because advance() has just
        // set m_now to it. It is queued before the action runs, so an action that destroys the
        // handle clears the flag of that queued tick.
        m_pending.emplace(m_now.addMSecs(interval.count()), Entry{context,
                                                                  [this, interval, context, action, alive] {
                                                                      scheduleRepeat(interval, context, action, alive);
                                                                      (*action)();
                                                                  },
                                                                  alive});
    }

    QDateTime m_now;
    std::multimap<QDateTime, Entry> m_pending;
    // Counts every() calls, including those whose handles were later destroyed.
    int m_repeatingCount = 0;
};
