#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace AppHelpers {

// What the clean-up needs of the global-shortcut registry, the settings and the store.
struct ShortcutRegistryAccess {
    QString registryName;                       // "KeyboardShortcuts": its entries are "<name>_<uuid>"
    std::function<QStringList()> settingsKeys;  // every key of the user's settings
    std::function<QStringList()> shortcutUuids; // the UserShortcut rows' uuids (rows without one left out)
    std::function<void(const QString &name)> disableAndReset; // unregister the name's hot key and forget it
    std::function<void(const QString &key)> removeSetting;
};

// At launch: every registry entry whose uuid names no UserShortcut row is disabled, reset and
// removed from the settings. Main thread.
void cleanupShortcutsByUserDefaults(const ShortcutRegistryAccess &access);

} // namespace AppHelpers
