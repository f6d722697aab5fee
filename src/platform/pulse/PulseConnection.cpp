/*
 * Owns the process-wide libpulse threaded main loop and one context on it, handed out through
 * shared(). The constructor only queues start(); ensureStarted runs it exactly once, either from
 * that queued call or from waitUntilReady. start creates the loop and calls connectContext, which
 * replaces any old context and connects without autospawn. On the loop thread,
 * contextStateCallback subscribes to events and queues ready() on success; on failure it queues at
 * most one lost() per outage and arms the single-shot reconnect timer, whose timeout calls
 * connectContext again. waitLocked sleeps on the loop's condition with a timer event as its
 * deadline, and subscribeCallback passes server events to every registered subscriber.
 */
#include "platform/pulse/PulseConnection.h"

#include "platform/pulse/PulseHandles.h"
#include "platform/pulse/PulseLibrary.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>
#include <sys/time.h>

namespace {

// Lives on waitLocked's stack and is shared with timeoutCallback; fired tells the waiter that the
// deadline has passed.
struct TimeoutFlag {
    pa_threaded_mainloop *loop;
    bool fired = false;
};

// Runs on the loop thread and frees its own one-shot event, which is why waitLocked frees the
// event only when fired is still false.
void timeoutCallback(pa_mainloop_api *api, pa_time_event *event, const struct timeval *, void *userdata)
{
    auto *flag = static_cast<TimeoutFlag *>(userdata);
    flag->fired = true;
    api->time_free(event);
    libpulse().pa_threaded_mainloop_signal(flag->loop, 0);
}

} // namespace

std::shared_ptr<PulseConnection> PulseConnection::shared()
{
    static std::mutex mutex;
    // A weak pointer lets the connection die with its last holder; a later call then builds a new
    // one, and the mutex stops two threads from both creating one.
    static std::weak_ptr<PulseConnection> instance;
    std::lock_guard lock(mutex);
    if (auto existing = instance.lock())
        return existing;
    auto created = std::make_shared<PulseConnection>(QCoreApplication::applicationName().isEmpty()
                                                         ? QStringLiteral("Ordella")
                                                         : QCoreApplication::applicationName());
    // Moves the object to the GUI thread, so its queued calls, signals and timer run there
    // whichever thread first called shared().
    if (QCoreApplication::instance() && created->thread() != QCoreApplication::instance()->thread())
        created->moveToThread(QCoreApplication::instance()->thread());
    instance = created;
    return created;
}

PulseConnection::PulseConnection(const QString &applicationName, QObject *parent)
    : QObject(parent), m_applicationName(applicationName)
{
    m_reconnectTimer.setSingleShot(true);
    m_reconnectTimer.setInterval(kReconnectInterval);
    // The timer fires on the object's thread, which is not the loop thread, so the lock is taken
    // before the context is touched.
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] {
        Lock lock(*this);
        connectContext();
    });
    // Loading libpulse, starting its thread and reaching the server wait for the event loop, so that a
    // connection made during the launch costs the launch nothing; a caller that waits for the server
    // (waitUntilReady) starts them at once.
    QMetaObject::invokeMethod(
        this, [this] { ensureStarted(); }, Qt::QueuedConnection);
}

void PulseConnection::ensureStarted() const
{
    // call_once makes the queued start and a concurrent waitUntilReady start the loop only once;
    // the const_cast exists because waitUntilReady is const.
    std::call_once(m_startOnce, [this] { const_cast<PulseConnection *>(this)->start(); });
}

void PulseConnection::start()
{
    const PulseLibrary &pulse = libpulse();
    QString failure;
    pa_threaded_mainloop *loop = nullptr;
    if (!pulse.isLoaded()) {
        failure = QStringLiteral("the sound server's client library cannot be loaded: ") + pulse.error;
    } else if (loop = pulse.pa_threaded_mainloop_new(); !loop) {
        failure = QStringLiteral("cannot create the sound server thread");
    } else {
        pulse.pa_threaded_mainloop_set_name(loop, "ordella-pulse");
        if (pulse.pa_threaded_mainloop_start(loop) < 0) {
            // A loop that could not start is freed here, because m_loop is never set to it.
            pulse.pa_threaded_mainloop_free(loop);
            failure = QStringLiteral("cannot start the sound server thread");
        }
    }
    if (!failure.isEmpty()) {
        m_lastError = failure;
        QMetaObject::invokeMethod(
            this, [this, failure] { emit lost(failure); }, Qt::QueuedConnection);
        return;
    }
    // m_loop has to be set before the Lock is taken; with a null loop the Lock would not lock.
    m_loop = loop;
    Lock lock(*this);
    connectContext();
}

PulseConnection::~PulseConnection()
{
    m_reconnectTimer.stop();
    if (m_loop) {
        {
            Lock lock(*this);
            if (m_context) {
                // The state callback is removed before disconnecting, so contextStateCallback
                // cannot run against an object being destroyed.
                libpulse().pa_context_set_state_callback(m_context, nullptr, nullptr);
                libpulse().pa_context_disconnect(m_context);
                libpulse().pa_context_unref(m_context);
                m_context = nullptr;
            }
        }
        // Stopping the loop requires that its lock is not held, which is why the inner scope ends
        // first.
        libpulse().pa_threaded_mainloop_stop(m_loop);
        libpulse().pa_threaded_mainloop_free(m_loop);
    }
}

PulseConnection::Lock::Lock(const PulseConnection &connection)
    : m_loop(connection.m_loop), m_locked(m_loop && !libpulse().pa_threaded_mainloop_in_thread(m_loop))
{
    if (m_locked)
        libpulse().pa_threaded_mainloop_lock(m_loop);
}

PulseConnection::Lock::~Lock()
{
    if (m_locked)
        libpulse().pa_threaded_mainloop_unlock(m_loop);
}

QString PulseConnection::lastError() const
{
    Lock lock(*this);
    return m_lastError;
}

void PulseConnection::connectContext()
{
    // The old context is detached and dropped before a new one is made, so a retry does not leave
    // two contexts.
    if (m_context) {
        libpulse().pa_context_set_state_callback(m_context, nullptr, nullptr);
        libpulse().pa_context_disconnect(m_context);
        libpulse().pa_context_unref(m_context);
        m_context = nullptr;
    }
    PulseProplist props(libpulse().pa_proplist_new());
    libpulse().pa_proplist_sets(props.get(), PA_PROP_APPLICATION_NAME, m_applicationName.toUtf8().constData());
    libpulse().pa_proplist_sets(props.get(), PA_PROP_APPLICATION_ID, "app.ordella.Ordella");
    libpulse().pa_proplist_sets(props.get(), PA_PROP_APPLICATION_ICON_NAME, "ordella");
    m_context = libpulse().pa_context_new_with_proplist(libpulse().pa_threaded_mainloop_get_api(m_loop),
                                                        m_applicationName.toUtf8().constData(), props.get());
    if (!m_context) {
        m_lastError = QStringLiteral("cannot create a sound server context");
        return;
    }
    libpulse().pa_context_set_state_callback(m_context, &PulseConnection::contextStateCallback, this);
    // Never start a sound server of our own: the desktop runs one (PulseAudio or PipeWire).
    if (libpulse().pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        m_lastError = QString::fromUtf8(libpulse().pa_strerror(libpulse().pa_context_errno(m_context)));
        const QString reason = m_lastError;
        // The first failure since the last ready state reports; later retries only re-arm the
        // timer.
        const bool report = !m_lostReported;
        m_lostReported = true;
        // The timer and the signal belong to the object's thread, so both are queued rather than
        // touched from the loop thread.
        QMetaObject::invokeMethod(
            this,
            [this, report, reason] {
                if (report)
                    emit lost(reason);
                m_reconnectTimer.start();
            },
            Qt::QueuedConnection);
    }
}

void PulseConnection::contextStateCallback(pa_context *context, void *userdata)
{
    auto *self = static_cast<PulseConnection *>(userdata);
    switch (libpulse().pa_context_get_state(context)) {
    case PA_CONTEXT_READY: {
        // Subscribes again on every ready state, because each reconnect creates a new context.
        libpulse().pa_context_set_subscribe_callback(context, &PulseConnection::subscribeCallback, self);
        const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SINK |
                                                 PA_SUBSCRIPTION_MASK_SERVER);
        if (pa_operation *op = libpulse().pa_context_subscribe(context, mask, nullptr, nullptr))
            libpulse().pa_operation_unref(op);
        self->m_ready = true;
        // Resetting this lets the next outage report once more.
        self->m_lostReported = false;
        self->m_lastError.clear();
        QMetaObject::invokeMethod(
            self, [self] { emit self->ready(); }, Qt::QueuedConnection);
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED: {
        self->m_ready = false;
        self->m_lastError = QString::fromUtf8(libpulse().pa_strerror(libpulse().pa_context_errno(context)));
        const QString reason = self->m_lastError;
        const bool report = !self->m_lostReported; // once per outage, not per retry
        self->m_lostReported = true;
        QMetaObject::invokeMethod(
            self,
            [self, report, reason] {
                if (report)
                    emit self->lost(reason);
                self->m_reconnectTimer.start();
            },
            Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
    // Signals after every state change, so the condition in waitUntilReady's waitLocked is checked
    // again.
    libpulse().pa_threaded_mainloop_signal(self->m_loop, 0);
}

bool PulseConnection::waitLocked(const std::function<bool()> &done, std::chrono::milliseconds timeout) const
{
    // If the condition already holds, it returns before any timer event is created.
    if (done())
        return true;
    if (!m_loop)
        return false; // not started, or libpulse could not be used
    if (libpulse().pa_threaded_mainloop_in_thread(m_loop))
        return false; // waiting here would block the loop that must answer
    TimeoutFlag flag{m_loop};
    pa_mainloop_api *api = libpulse().pa_threaded_mainloop_get_api(m_loop);
    struct timeval when;
    gettimeofday(&when, nullptr);
    // The deadline is now plus the timeout: 2000 ms adds 2,000,000 microseconds.
    libpulse().pa_timeval_add(&when, pa_usec_t(std::chrono::duration_cast<std::chrono::microseconds>(timeout).count()));
    pa_time_event *event = api->time_new(api, &when, timeoutCallback, &flag);
    // pa_threaded_mainloop_wait releases the lock while sleeping and takes it back when woken; a
    // wake that satisfies neither condition just loops again.
    while (!done() && !flag.fired)
        libpulse().pa_threaded_mainloop_wait(m_loop);
    if (!flag.fired)
        api->time_free(event);
    // Checks again at the end, because the condition can become true at the same moment the
    // deadline fires.
    return done();
}

void PulseConnection::wakeWaiters() const
{
    if (m_loop)
        libpulse().pa_threaded_mainloop_signal(m_loop, 0);
}

bool PulseConnection::waitUntilReady(std::chrono::milliseconds timeout) const
{
    // m_ready is atomic, so this fast path needs no lock.
    if (m_ready)
        return true;
    ensureStarted();
    if (!m_loop)
        return false; // libpulse could not be used: lastError() says why
    Lock lock(*this);
    return waitLocked([this] { return m_ready.load(); }, timeout);
}

int PulseConnection::addSubscriber(Subscriber subscriber)
{
    // Ids start at 1 and only grow, so the id of a removed subscriber is not handed out again.
    const int id = m_nextSubscriber++;
    m_subscribers.emplace(id, std::move(subscriber));
    return id;
}

void PulseConnection::removeSubscriber(int id)
{
    m_subscribers.erase(id);
}

void PulseConnection::subscribeCallback(pa_context *, pa_subscription_event_type_t type, std::uint32_t index,
                                        void *userdata)
{
    auto *self = static_cast<PulseConnection *>(userdata);
    // A subscriber may remove itself while being called.
    const auto subscribers = self->m_subscribers;
    for (const auto &[id, subscriber] : subscribers) {
        if (self->m_subscribers.count(id))
            subscriber(type, index);
    }
}
