/*
 * Routes an "open settings" request to the hook installed in SystemServices. When no hook is
 * installed, it logs errors and does nothing.
 */
#include "core/system/SettingsAction.h"

#include "core/LogManager.h"
#include "core/system/SystemServices.h"

namespace AppHelpers {

void callOpenSettingsAction()
{
    LogManager::shared().log(LogLevel::info, QStringLiteral("callOpenSettingsAction()"));
    // openSettingsHook returns a copy of the hook taken under the services lock, so calling it
    // here runs outside that lock.
    const auto openSettings = openSettingsHook();
    // An empty hook logs two error lines and returns without opening anything.
    if (!openSettings) {
        LogManager::shared().log(LogLevel::error,
                                 QStringLiteral("unwrappedAppDelegate() - AppDelegate.shared is nil. Make sure it's "
                                                "assigned in applicationDidFinishLaunching."));
        LogManager::shared().log(LogLevel::error,
                                 QStringLiteral("AppHelpers.callOpenSettingsAction() - AppDelegate.shared "
                                                "is nil, cannot open settings."));
        return;
    }
    LogManager::shared().log(LogLevel::info, QStringLiteral("AppMenuBar.didClickOpenSettings()"));
    openSettings();
}

} // namespace AppHelpers
