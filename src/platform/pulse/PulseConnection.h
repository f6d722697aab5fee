#pragma once

#include "platform/pulse/PulseLibrary.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

// The process's one connection to the sound server: a libpulse threaded main loop and its context.
// Callbacks of every stream and operation run on the main loop's thread with its lock held; code on
// other threads takes the lock (Lock) before touching the context or a stream. When the server goes
// away the connection says so (lost()) and reconnects every few seconds; ready() follows each success.
// Signals are emitted on the GUI thread.
class PulseConnection : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kReconnectInterval{2000};

    // Made on first use; lives as long as someone holds it.
    static std::shared_ptr<PulseConnection> shared();

    explicit PulseConnection(const QString &applicationName, QObject *parent = nullptr);
    ~PulseConnection() override;

    // Holds the main loop's lock; harmless on the main loop's own thread (callbacks already hold it).
    class Lock {
    public:
        explicit Lock(const PulseConnection &connection);
        ~Lock();
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        pa_threaded_mainloop *m_loop;
        bool m_locked;
    };

    pa_threaded_mainloop *mainloop() const { return m_loop.load(); }
    // The current context (lock held); null before the first connection attempt.
    pa_context *context() const { return m_context; }
    bool isReady() const { return m_ready.load(); }
    QString lastError() const;

    // Lock held, off the main loop's thread: waits until `done()` is true or the time is up; the main
    // loop's callbacks wake the waiter with wakeWaiters(). Returns done().
    bool waitLocked(const std::function<bool()> &done, std::chrono::milliseconds timeout) const;
    void wakeWaiters() const;
    // Off the GUI thread: waits until the context is ready, at most `timeout`.
    bool waitUntilReady(std::chrono::milliseconds timeout) const;

    // Server events (sources, sinks, server) for everyone who asked; called on the main loop's thread.
    // Both with the lock held.
    using Subscriber = std::function<void(pa_subscription_event_type_t type, std::uint32_t index)>;
    int addSubscriber(Subscriber subscriber);
    void removeSubscriber(int id);

signals:
    void ready();
    // Once per outage (also when the first attempt fails), not for every retry.
    void lost(const QString &reason);

private:
    void ensureStarted() const;
    void start();
    void connectContext();
    static void contextStateCallback(pa_context *context, void *self);
    static void subscribeCallback(pa_context *context, pa_subscription_event_type_t type, std::uint32_t index,
                                  void *self);

    std::atomic<pa_threaded_mainloop *> m_loop{nullptr}; // set once, by start()
    mutable std::once_flag m_startOnce;
    pa_context *m_context = nullptr;
    QString m_applicationName;
    std::atomic<bool> m_ready{false};
    bool m_lostReported = false;             // main loop thread, lock held
    QString m_lastError;                     // lock held
    std::map<int, Subscriber> m_subscribers; // lock held
    int m_nextSubscriber = 1;
    QTimer m_reconnectTimer;
};
