/*
 * Provides the macOS-only helpers here as stubs. Each one writes a single log line at its own
 * level, changes nothing and runs no command. privacyWipeMicrophone always returns none, so
 * callers see that no reset happened.
 */
#include "core/system/MacOnlyHelpers.h"

#include "core/LogManager.h"

namespace AppHelpers {

std::optional<QString> privacyWipeMicrophone()
{
    LogManager::shared().log(LogLevel::info,
                             QStringLiteral("privacyWipeMicrophone() - result: no privacy database on this system, "
                                            "nothing reset"));
    // No result text: callers cannot mistake this for a successful reset.
    return std::nullopt;
}

void removeUnwantedMenuItems()
{
    LogManager::shared().log(LogLevel::warning,
                             QStringLiteral("removeUnwantedMenuItems() - NSApp.mainMenu is nil, skipping"));
}

void removeAppleLanguagesOverride()
{
    LogManager::shared().log(LogLevel::debug,
                             QStringLiteral("removeAppleLanguagesOverride() - no per-application language override "
                                            "on this system, skipping"));
}

void openSystemSettingsPane(const QString &address)
{
    // The address is logged as given, with nothing parsed or opened.
    LogManager::shared().log(LogLevel::info,
                             QStringLiteral("openSystemSettingsPane() - %1 has no counterpart on this system, nothing "
                                            "opened")
                                 .arg(address));
}

} // namespace AppHelpers
