/*
 * Cleans up registry entries of the global-shortcut registry whose uuid matches no stored
 * shortcut. It scans every settings key with the "<registryName>_" prefix, then disables, resets
 * and removes each unmatched entry through the callbacks in ShortcutRegistryCleanup. The whole
 * pass is timed and logged.
 */
#include "core/system/ShortcutRegistryCleanup.h"

#include "core/LogManager.h"
#include "core/TimeElapsed.h"

namespace AppHelpers {

void cleanupShortcutsByUserDefaults(const ShortcutRegistryAccess &access)
{
    TimeElapsed stopwatch(QStringLiteral("cleanupShortcutsByUserDefaults()"));
    // With registryName "KeyboardShortcuts", the key "KeyboardShortcuts_ABC" gives the identifier
    // "ABC".
    const QString prefix = access.registryName + QLatin1Char('_');
    QStringList known;
    bool knownRead = false;
    // A missing callback counts as no keys, so nothing is checked.
    const QStringList keys = access.settingsKeys ? access.settingsKeys() : QStringList();
    for (const QString &key : keys) {
        if (!key.startsWith(prefix))
            continue;
        const QString identifier = key.mid(prefix.size());
        // The stored uuids are read once, and only when at least one key matches the prefix.
        if (!knownRead) {
            for (const QString &uuid : access.shortcutUuids ? access.shortcutUuids() : QStringList())
                known.append(uuid.toUpper());
            knownRead = true;
        }
        const QString subject = QStringLiteral("cleanupShortcutsByUserDefaults() - %1 Hotkey with UUID %2")
                                    .arg(access.registryName, identifier);
        if (known.contains(identifier)) {
            LogManager::shared().log(LogLevel::info, subject + QStringLiteral(" is known by ODL, skipping"));
            continue;
        }
        LogManager::shared().log(LogLevel::info,
                                 subject + QStringLiteral(" is not known by ODL, disabling and resetting"));
        // Each missing action callback is skipped on its own; the entry is still logged as reset.
        if (access.disableAndReset)
            access.disableAndReset(identifier);
        if (access.removeSetting)
            access.removeSetting(key);
    }
    LogManager::shared().log(LogLevel::info,
                             QStringLiteral("cleanupShortcutsByUserDefaults() - finished checks in %1 seconds")
                                 .arg(stopwatch.elapsedSeconds()));
}

} // namespace AppHelpers
