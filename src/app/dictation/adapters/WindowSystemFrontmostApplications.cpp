/*
 * Finds the process in front and brings a process's window to the front through the window system,
 * then waits for the window manager to confirm. The done callback of activate runs at once when
 * the outcome is known right away. Otherwise it runs later, exactly once, from a helper object
 * that owns the change listener and the time-out.
 */
#include "app/dictation/adapters/WindowSystemFrontmostApplications.h"

#include "core/LogManager.h"
#include "platform/WindowSystem.h"

#include <QFileInfo>
#include <QTimer>

WindowSystemFrontmostApplications::WindowSystemFrontmostApplications(std::shared_ptr<WindowSystem> windowSystem,
                                                                     std::chrono::milliseconds activationTimeout)
    : m_windowSystem(std::move(windowSystem)), m_activationTimeout(activationTimeout)
{
}

std::optional<qint64> WindowSystemFrontmostApplications::frontmostProcessId()
{
    if (!m_windowSystem || !m_windowSystem->isAvailable())
        return std::nullopt;
    // The keyboard focus moves first; the active window's owner is learnt a moment later, and a shortcut
    // pressed in between must not make the window just left the dictation's target.
    if (const auto focus = m_windowSystem->keyboardFocusPid())
        return focus;
    return m_windowSystem->activeWindowPid();
}

bool WindowSystemFrontmostApplications::isRunning(qint64 pid)
{
    // Checks for the process under /proc, so it only answers where that filesystem exists; zero
    // and negative ids never count as running.
    return pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

void WindowSystemFrontmostApplications::activate(qint64 pid, std::function<void(bool)> done)
{
    WindowSystem *system = m_windowSystem.get();
    if (!system || !system->isAvailable()) {
        // Without a usable window system, activation fails at once.
        done(false);
        return;
    }
    // A process already in front counts as success without touching any window.
    if (system->activeWindowPid() == pid) {
        done(true);
        return;
    }
    std::optional<WindowSystem::WindowId> target;
    // Takes the frontmost ordinary window of the process.
    for (const WindowSystem::WindowId window : system->windowsFrontToBack()) {
        const auto info = system->windowInfo(window);
        if (info && info->pid == pid && info->isOrdinary) {
            target = window;
            break;
        }
    }
    if (!target || !system->activateWindow(*target)) {
        LogManager::shared().log(LogLevel::warning,
                                 QStringLiteral("activate() - no window of process %1 to activate").arg(pid));
        done(false);
        return;
    }
    if (system->activeWindowPid() == pid) {
        done(true);
        return;
    }

    // Wait for the window manager to report the window active, at most the time-out.
    auto waiter = new QObject(system);
    auto finish = std::make_shared<std::function<void(bool)>>(std::move(done));
    const auto settle = [waiter, finish](bool activated) {
        if (!*finish)
            return;
        // Taken out on the first settle, so the signal and the time-out cannot both report.
        auto callback = std::exchange(*finish, {});
        waiter->deleteLater();
        callback(activated);
    };
    // Changes that leave another process active are ignored, and only the time-out then ends the
    // wait.
    QObject::connect(system, &WindowSystem::activeWindowChanged, waiter, [system, pid, settle] {
        if (system->activeWindowPid() == pid)
            settle(true);
    });
    // On time-out the result is whether the process is active by then, so a late but successful
    // switch still counts.
    QTimer::singleShot(m_activationTimeout, waiter,
                       [system, pid, settle] { settle(system->activeWindowPid() == pid); });
}
