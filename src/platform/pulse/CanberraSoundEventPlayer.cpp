/*
 * Plays freedesktop event sounds by loading libcanberra at run time and calling it on a pool of
 * one thread. The library's functions are resolved once per process into a function-local static;
 * the context is created on the first sound under the mutex and destroyed through the same
 * resolved function. play() only queues work, playNow() makes the blocking call and records its
 * outcome, and lastError() reads that outcome under the same mutex.
 */
#include "platform/pulse/CanberraSoundEventPlayer.h"

#include <QCoreApplication>
#include <QLibrary>

#include <canberra.h>

#include <type_traits>

namespace {
// The few functions of libcanberra we use, resolved on the first sound.
struct CanberraLibrary {
    // Each pointer is typed from the real libcanberra declaration, so calls through it are checked
    // against the header.
    decltype(&::ca_context_create) create = nullptr;
    decltype(&::ca_context_destroy) destroy = nullptr;
    decltype(&::ca_context_change_props) changeProps = nullptr;
    decltype(&::ca_context_play) play = nullptr;
    decltype(&::ca_strerror) strerror = nullptr;
    QString error; // empty when every function was found

    static const CanberraLibrary &shared()
    {
        static const CanberraLibrary library = [] {
            CanberraLibrary loaded;
            // Version 0 asks for the library's major version 0 file; a QLibrary does not unload on
            // destruction, so the resolved pointers stay valid after file goes out of scope.
            QLibrary file(QStringLiteral("canberra"), 0); // kept loaded for the life of the process
            if (!file.load()) {
                loaded.error = file.errorString();
                return loaded;
            }
            // A missing function overwrites error, so error names the last one missing; any
            // non-empty error makes playNow() refuse every sound.
            const auto resolve = [&file, &loaded](auto &function, const char *name) {
                function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(file.resolve(name));
                if (!function)
                    loaded.error = file.fileName() + QStringLiteral(" lacks ") + QLatin1String(name);
            };
            resolve(loaded.create, "ca_context_create");
            resolve(loaded.destroy, "ca_context_destroy");
            resolve(loaded.changeProps, "ca_context_change_props");
            resolve(loaded.play, "ca_context_play");
            resolve(loaded.strerror, "ca_strerror");
            return loaded;
        }();
        return library;
    }
};
} // namespace

void CanberraSoundEventPlayer::ContextDestroy::operator()(ca_context *context) const
{
    // Only reached for a context that was created, which needs every function resolved, so destroy
    // is never null here.
    CanberraLibrary::shared().destroy(context);
}

CanberraSoundEventPlayer::CanberraSoundEventPlayer()
{
    // One thread that never expires runs the sounds strictly in request order, and all libcanberra
    // calls happen on that same thread.
    m_thread.setMaxThreadCount(1);
    m_thread.setExpiryTimeout(-1);
}

CanberraSoundEventPlayer::~CanberraSoundEventPlayer()
{
    // Sounds still queued are dropped; the one already playing is waited for, since its task uses
    // this object's mutex and context.
    m_thread.clear();
    m_thread.waitForDone();
}

void CanberraSoundEventPlayer::play(const QString &soundThemeId)
{
    // The id is converted to UTF-8 on the caller's thread, so the queued task holds its own bytes.
    m_thread.start([this, id = soundThemeId.toUtf8()] { playNow(id); });
}

bool CanberraSoundEventPlayer::waitForPending(std::chrono::milliseconds timeout)
{
    // Qt takes int milliseconds; a negative timeout waits without a limit.
    return m_thread.waitForDone(int(timeout.count()));
}

void CanberraSoundEventPlayer::playNow(const QByteArray &id)
{
    std::lock_guard lock(m_mutex);
    const CanberraLibrary &canberra = CanberraLibrary::shared();
    // A library that failed to load leaves its error in place on every sound, without a new load
    // attempt.
    if (!canberra.error.isEmpty()) {
        m_lastError = canberra.error;
        return;
    }
    if (!m_context) {
        ca_context *created = nullptr;
        // On failure the context stays unset, so the next sound tries to create one again.
        if (const int rc = canberra.create(&created); rc != CA_SUCCESS) {
            m_lastError = QString::fromUtf8(canberra.strerror(rc));
            return;
        }
        m_context.reset(created);
        // An application without a name is announced as Ordella.
        const QByteArray name = QCoreApplication::applicationName().isEmpty()
                                    ? QByteArrayLiteral("Ordella")
                                    : QCoreApplication::applicationName().toUtf8();
        canberra.changeProps(m_context.get(), CA_PROP_APPLICATION_NAME, name.constData(), CA_PROP_APPLICATION_ID,
                             "app.ordella.Ordella", nullptr);
    }
    const int rc = canberra.play(m_context.get(), 0, CA_PROP_EVENT_ID, id.constData(), CA_PROP_CANBERRA_CACHE_CONTROL,
                                 "volatile", nullptr);
    // A successful sound clears any earlier error.
    m_lastError = rc == CA_SUCCESS ? QString() : QString::fromUtf8(canberra.strerror(rc));
}

QString CanberraSoundEventPlayer::lastError() const
{
    std::lock_guard lock(m_mutex);
    return m_lastError;
}

std::shared_ptr<SoundEventPlayer> SoundEventPlayer::createDefault()
{
    return std::make_shared<CanberraSoundEventPlayer>();
}
