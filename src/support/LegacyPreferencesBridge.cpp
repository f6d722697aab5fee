/*
 * Connects the settings window to hooks supplied at construction. It forwards banner messages and
 * reacts to accessibility changes. Constructing it subscribes to the accessibility notification
 * and re-runs the usability check whenever a GUI application becomes active. It then runs one
 * verification pass straight away. Each hook is checked before use, so an empty Hooks does nothing
 * beyond logging.
 */
#include "support/LegacyPreferencesBridge.h"

#include "core/LogManager.h"

#include <QGuiApplication>
#include <QTimer>

LegacyPreferencesBridge::LegacyPreferencesBridge(Hooks hooks, QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks))
{
    if (m_hooks.observeAccessibilityApiNotification)
        m_hooks.observeAccessibilityApiNotification([this] { accessibilityChanged(); });
    // qobject_cast yields null under a plain QCoreApplication, so no activation check is wired
    // there.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive && m_hooks.checkUsability)
                m_hooks.checkUsability();
        });
    }
    m_didVerifyUsability = true;
    LogManager::shared().log(LogLevel::info, QStringLiteral("verifyUsability()"));
    // The tap is registered before the usability check, and false is passed because no user action
    // started it.
    if (m_hooks.isAccessibilityEnabled && m_hooks.isAccessibilityEnabled() && m_hooks.registerEventTap)
        m_hooks.registerEventTap(false);
    if (m_hooks.checkUsability)
        m_hooks.checkUsability();
}

void LegacyPreferencesBridge::showStatusBannerView(const QString &message, std::optional<double> timeoutSeconds)
{
    // The message may name the user's e-mail address: logged as private text.
    LogManager::shared().log(
        LogLevel::info, QStringLiteral("showStatusBannerView() - message: <privatized>, width: 1000.0, height: 102.0"));
    if (m_hooks.setStatusBanner)
        m_hooks.setStatusBanner(message, timeoutSeconds);
}

void LegacyPreferencesBridge::accessibilityChanged()
{
    // The timer has this object as its context, so a bridge destroyed within the 800 ms never runs
    // the lambda.
    QTimer::singleShot(800, this, [this] {
        LogManager::shared().log(LogLevel::info,
                                 QStringLiteral("LegacyPreferencesBridge - accessibility notification received, "
                                                "refreshing UI"));
        if (m_hooks.checkUsability)
            m_hooks.checkUsability();
        if (m_hooks.isAccessibilityEnabled && m_hooks.isAccessibilityEnabled() && m_hooks.registerEventTap)
            m_hooks.registerEventTap(false);
    });
}
