/*
 * Holds the process-wide SystemServices behind one mutex. Installed facilities are used as given,
 * and missing ones are created on first request. Whenever a new window system arrives, its
 * active-window notices are wired to rememberFrontmostWindow. A post routine registered on first
 * creation swaps everything out before the application object is destroyed.
 */
#include "core/system/SystemServices.h"

#include "core/system/RememberedWindow.h"
#include "platform/FileRevealer.h"
#include "platform/KeyChordPoster.h"
#include "platform/RunningApplications.h"
#include "platform/WindowSystem.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>

namespace {

// Guards every read and write of g_services.
std::mutex g_mutex;
SystemServices g_services;

void followActiveWindow(const std::shared_ptr<WindowSystem> &system)
{
    if (!system)
        return;
    // Using the system as context ends this connection when the system is destroyed.
    QObject::connect(system.get(), &WindowSystem::activeWindowChanged, system.get(),
                     [] { AppHelpers::rememberFrontmostWindow(); });
}

void releaseServices()
{
    // Before the application object goes, while the event loop's parts still exist.
    SystemServices old;
    {
        std::lock_guard lock(g_mutex);
        // The swap empties g_services under the lock. The facilities are then destroyed when old
        // leaves scope, after the lock is released.
        std::swap(old, g_services);
    }
}

std::shared_ptr<WindowSystem> makeWindowSystem()
{
    static std::once_flag cleanup;
    // Registered once per process, however often a window system is made.
    std::call_once(cleanup, [] { qAddPostRoutine(releaseServices); });
    std::shared_ptr<WindowSystem> system = WindowSystem::create();
    // Its change notices are read by an event loop; the application's is the one that always runs.
    if (QCoreApplication *app = QCoreApplication::instance(); app && QThread::currentThread() != app->thread())
        system->moveToThread(app->thread());
    return system;
}

} // namespace

namespace AppHelpers {

void installSystemServices(SystemServices services)
{
    std::shared_ptr<WindowSystem> newWindowSystem;
    {
        std::lock_guard lock(g_mutex);
        // The connection is made only for a changed pointer. Reinstalling the same system would
        // otherwise connect it twice and remember each change twice.
        const bool windowSystemChanged = services.windowSystem != g_services.windowSystem;
        g_services = std::move(services);
        if (windowSystemChanged)
            newWindowSystem = g_services.windowSystem;
    }
    // Connecting happens outside the lock; a null pointer is ignored.
    followActiveWindow(newWindowSystem);
}

std::shared_ptr<WindowSystem> windowSystem()
{
    std::shared_ptr<WindowSystem> created;
    {
        std::lock_guard lock(g_mutex);
        // An installed or earlier-created system returns at once; only the first empty request
        // creates one.
        if (g_services.windowSystem)
            return g_services.windowSystem;
        created = g_services.windowSystem = makeWindowSystem();
    }
    // Wired outside the lock, as in installSystemServices.
    followActiveWindow(created);
    return created;
}

std::shared_ptr<KeyChordPoster> keyChordPoster()
{
    std::lock_guard lock(g_mutex);
    // Created lazily under the lock, so concurrent first calls get the same instance.
    if (!g_services.keyChordPoster)
        g_services.keyChordPoster = KeyChordPoster::create();
    return g_services.keyChordPoster;
}

std::shared_ptr<RunningApplications> runningApplications()
{
    std::lock_guard lock(g_mutex);
    if (!g_services.runningApplications)
        g_services.runningApplications = RunningApplications::create();
    return g_services.runningApplications;
}

std::shared_ptr<FileRevealer> fileRevealer()
{
    std::lock_guard lock(g_mutex);
    if (!g_services.fileRevealer)
        g_services.fileRevealer = FileRevealer::create();
    return g_services.fileRevealer;
}

std::function<void()> openSettingsHook()
{
    std::lock_guard lock(g_mutex);
    // A copy of the hook; it may be empty when none was installed.
    return g_services.openSettings;
}

} // namespace AppHelpers

namespace AppHelpers {

std::function<std::optional<std::set<quint16>>()> keysSetHook()
{
    std::lock_guard lock(g_mutex);
    // A copy of the hook; it may be empty, and it may return none when the keys are not yet known.
    return g_services.keysSet;
}

} // namespace AppHelpers
