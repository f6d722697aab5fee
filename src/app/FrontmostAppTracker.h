#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class WindowSystem;

// Follows which application is in front (the window manager's _NET_ACTIVE_WINDOW changes, no
// polling) and reacts to one case: the user going to the desktop's system settings and coming back.
// While the settings are in front the input hook is removed; afterwards access is checked again and
// the hook comes back, or, without access, Ordella comes to the front.
class FrontmostAppTracker : public QObject {
    Q_OBJECT

public:
    struct App {
        QString name;     // WM_CLASS class ("Gnome-control-center")
        QString bundleId; // WM_CLASS instance ("gnome-control-center"), else "unknown.bundle.id"
        qint64 pid = 0;
    };

    struct Hooks {
        std::function<void()> deregisterEventTap;
        std::function<void(bool userTriggered)> registerEventTap;
        std::function<bool()> isAccessibilityCurrentlyGranted;
        std::function<void()> checkUsability;
        std::function<void()> activateFirstVisibleWindow;
    };

    static constexpr auto kUnknownBundleId = "unknown.bundle.id";

    // Null when no tracker has been made (start-up creates it).
    static FrontmostAppTracker *shared();

    // Watches `windowSystem` (may be null: then only updateApps() feeds it).
    explicit FrontmostAppTracker(std::shared_ptr<WindowSystem> windowSystem, Hooks hooks, QObject *parent = nullptr);
    ~FrontmostAppTracker() override;

    // The application ids of the desktops' settings applications.
    static bool isSystemSettings(const QString &bundleId);

    void updateApps(const QString &name, const QString &bundleId, qint64 pid);
    void handleSystemSettingsFrontmost();
    void handleSystemSettingsNoLongerFrontmost(const QString &name, const QString &bundleId);

    std::optional<App> currentApp() const { return m_currentApp; }
    std::optional<App> previousApp() const { return m_previousApp; }

private:
    void onActiveWindowChanged();

    std::shared_ptr<WindowSystem> m_windowSystem;
    Hooks m_hooks;
    std::optional<App> m_currentApp;
    std::optional<App> m_previousApp;
};
