#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Puts timed messages into the status banner and watches the accessibility permission: creating it
// runs the start-up verification. X11 announces no change of the permission, so the check also runs
// whenever the application becomes active (the user may have come back from fixing the session).
class LegacyPreferencesBridge : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        std::function<void(const QString &message, std::optional<double> timeoutSeconds)> setStatusBanner;
        std::function<bool()> isAccessibilityEnabled;             // AppPermissionHelper, no prompt
        std::function<void(bool userTriggered)> registerEventTap; // EventTapManager
        std::function<void()> checkUsability;                     // UsabilityManager
        std::function<void(std::function<void()>)> observeAccessibilityApiNotification;
    };

    explicit LegacyPreferencesBridge(Hooks hooks, QObject *parent = nullptr);

    bool didVerifyUsability() const { return m_didVerifyUsability; }
    void showStatusBannerView(const QString &message, std::optional<double> timeoutSeconds);

    // The accessibility may have changed: checks after 0.8 s, then registers the event tap when granted.
    void accessibilityChanged();

private:
    Hooks m_hooks;
    bool m_didVerifyUsability = false;
};
