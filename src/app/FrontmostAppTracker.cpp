/*
 * Tracks the frontmost application from the window system's active-window changes and reacts when
 * a desktop settings application comes to or leaves the front. onActiveWindowChanged() reads the
 * active window's WM_CLASS and pid and hands them to updateApps(). updateApps() moves the current
 * app into previousApp and records the new one, and ignores repeats of the same pid. Entering
 * settings schedules handleSystemSettingsFrontmost() on the event loop, which removes the event
 * tap through the hooks. Leaving settings for another bundle id runs
 * handleSystemSettingsNoLongerFrontmost(), which later rechecks access and either registers the
 * tap again or activates a window.
 */
#include "app/FrontmostAppTracker.h"

#include "core/LogManager.h"
#include "platform/WindowSystem.h"

#include <QSet>
#include <QTimer>

namespace {
// Set by the first tracker constructed and cleared by its destructor; later trackers do not
// replace it, so shared() keeps returning the first one while it lives.
FrontmostAppTracker *g_shared = nullptr;

void log(LogLevel level, const QString &text)
{
    LogManager::shared().log(level, text);
}
} // namespace

FrontmostAppTracker *FrontmostAppTracker::shared()
{
    return g_shared;
}

FrontmostAppTracker::FrontmostAppTracker(std::shared_ptr<WindowSystem> windowSystem, Hooks hooks, QObject *parent)
    : QObject(parent), m_windowSystem(std::move(windowSystem)), m_hooks(std::move(hooks))
{
    if (!g_shared)
        g_shared = this;
    if (m_windowSystem)
        connect(m_windowSystem.get(), &WindowSystem::activeWindowChanged, this,
                &FrontmostAppTracker::onActiveWindowChanged);
}

FrontmostAppTracker::~FrontmostAppTracker()
{
    if (g_shared == this)
        g_shared = nullptr;
}

bool FrontmostAppTracker::isSystemSettings(const QString &bundleId)
{
    // GNOME, KDE Plasma, Xfce, Cinnamon, MATE and LXQt, by their WM_CLASS instance.
    static const QSet<QString> kSettings{
        QStringLiteral("gnome-control-center"),   QStringLiteral("systemsettings"),
        QStringLiteral("xfce4-settings-manager"), QStringLiteral("cinnamon-settings"),
        QStringLiteral("mate-control-center"),    QStringLiteral("lxqt-config"),
    };
    return kSettings.contains(bundleId);
}

void FrontmostAppTracker::onActiveWindowChanged()
{
    // A change to no active window leaves the current and previous apps as they are.
    const auto window = m_windowSystem->activeWindow();
    if (!window)
        return;
    const auto info = m_windowSystem->windowInfo(*window);
    // Deliveries without an application name are dropped, as are windows of no known process.
    if (!info || info->wmClassName.isEmpty() || !info->pid)
        return;
    // An empty instance falls back to kUnknownBundleId, so the bundle id handed on is never empty.
    const QString bundleId = info->wmClassInstance.isEmpty() ? QLatin1String(kUnknownBundleId) : info->wmClassInstance;
    updateApps(info->wmClassName, bundleId, *info->pid);
}

void FrontmostAppTracker::updateApps(const QString &name, const QString &bundleId, qint64 pid)
{
    // Only the pid is compared: another window of the same process, or a repeated signal, changes
    // nothing and logs nothing.
    if (m_currentApp && m_currentApp->pid == pid)
        return;
    // On the first call the current app is nullopt, so previousApp stays empty.
    m_previousApp = m_currentApp;
    m_currentApp = App{name, bundleId, pid};
    log(LogLevel::info, QStringLiteral("FrontmostAppTracker.updateApps() - currentApp: ") + name +
                            QStringLiteral(" (") + bundleId + QStringLiteral(") | previousApp: ") +
                            (m_previousApp ? m_previousApp->name : QStringLiteral("None")));
    if (isSystemSettings(bundleId)) {
        log(LogLevel::warning,
            QStringLiteral("FrontmostAppTracker.handleSystemSettingsFrontmost() - System Settings is "
                           "frontmost, applying special handling"));
        // Queued with zero delay, so the tap is removed after updateApps() returns, not inside the
        // signal handler.
        QTimer::singleShot(0, this, &FrontmostAppTracker::handleSystemSettingsFrontmost);
    }
    // Example: settings (pid 10), then an editor: previous is settings and the bundle ids differ,
    // so the leave handler runs; another settings process with the same bundle id does not count
    // as leaving.
    if (m_previousApp && isSystemSettings(m_previousApp->bundleId) && bundleId != m_previousApp->bundleId)
        handleSystemSettingsNoLongerFrontmost(name, bundleId);
}

void FrontmostAppTracker::handleSystemSettingsFrontmost()
{
    if (m_hooks.deregisterEventTap)
        m_hooks.deregisterEventTap();
}

void FrontmostAppTracker::handleSystemSettingsNoLongerFrontmost(const QString &name, const QString &bundleId)
{
    log(LogLevel::warning,
        QStringLiteral("FrontmostAppTracker.handleSystemSettingsNoLongerFrontmost() - System Settings "
                       "was frontmost, now replaced by ") +
            name + QStringLiteral(" (") + bundleId + u')');
    QTimer::singleShot(0, this, [this] {
        // A missing hook counts as not granted.
        const bool granted = m_hooks.isAccessibilityCurrentlyGranted && m_hooks.isAccessibilityCurrentlyGranted();
        log(LogLevel::info,
            QStringLiteral("FrontmostAppTracker.handleSystemSettingsNoLongerFrontmost() - isAXGranted: ") +
                (granted ? QStringLiteral("true") : QStringLiteral("false")));
        // Usability is rechecked in both cases before acting on the result.
        if (m_hooks.checkUsability)
            m_hooks.checkUsability();
        if (granted) {
            if (m_hooks.registerEventTap)
                m_hooks.registerEventTap(false);
            return;
        }
        // Without access, the tap stays off and a visible window is brought forward instead.
        if (m_hooks.activateFirstVisibleWindow)
            m_hooks.activateFirstVisibleWindow();
    });
}
