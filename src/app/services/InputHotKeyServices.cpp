/*
 * Implements the hot-key services by forwarding each call to the shared keyboard, mouse and
 * event-tap managers, the global-shortcut registry and the shortcut queries. The take methods only
 * touch a shared instance so that it is set up. The registry cleanup builds callbacks for
 * AppHelpers::cleanupShortcutsByUserDefaults: the registry's name, the stored settings keys, the
 * stored shortcuts' ids, and the actions that disable, reset and remove an entry.
 */
#include "app/services/InputHotKeyServices.h"

#include "core/UserDefaults.h"
#include "core/store/ManagedObjectContext.h"
#include "core/store/PersistenceController.h"
#include "core/store/UserShortcut.h"
#include "core/system/ShortcutRegistryCleanup.h"
#include "input/EventTapManager.h"
#include "input/HotKeyRegistry.h"
#include "input/KeyboardShortcutManager.h"
#include "input/MouseShortcutManager.h"
#include "input/UserShortcutQueries.h"

#include <QSettings>

void InputHotKeyServices::takeEventTap()
{
    // Called only so that the shared instance is set up; its result is not used.
    EventTapManager::shared();
}

void InputHotKeyServices::setupKeyboardShortcutManager()
{
    KeyboardShortcutManager::shared().setup();
}

void InputHotKeyServices::takeMouseShortcutManager()
{
    MouseShortcutManager::shared();
}

void InputHotKeyServices::cleanupShortcutsByUserDefaults()
{
    AppHelpers::ShortcutRegistryAccess access;
    QString registryName = QLatin1String(HotKeyRegistry::kSettingsPrefix);
    registryName.chop(1); // "KeyboardShortcuts_" names its entries "KeyboardShortcuts" + "_" + name
    access.registryName = registryName;
    access.settingsKeys = [] {
        // Flushes the defaults first, so the settings read next see the same stored keys.
        UserDefaults::standard().sync();
        return QSettings(QStringLiteral("Ordella"), QStringLiteral("Ordella")).allKeys();
    };
    access.shortcutUuids = [] {
        QStringList uuids;
        auto rows = PersistenceController::shared().viewContext().fetch<UserShortcut>();
        // Any other alternative of the fetch result leaves the id list empty.
        if (auto *list = std::get_if<std::vector<std::shared_ptr<UserShortcut>>>(&rows)) {
            for (const auto &row : *list) {
                // Rows without an id are skipped. Each id is written without braces and in upper
                // case, so one shortcut always gives the same text.
                if (const auto uuid = row->uuid())
                    uuids.append(uuid->toString(QUuid::WithoutBraces).toUpper());
            }
        }
        return uuids;
    };
    access.disableAndReset = [](const QString &name) {
        HotKeyRegistry::shared().disable({name});
        HotKeyRegistry::shared().reset({name});
    };
    access.removeSetting = [](const QString &key) { UserDefaults::standard().remove(key); };
    AppHelpers::cleanupShortcutsByUserDefaults(access);
}

void InputHotKeyServices::updateKeysSetFromUserShortcuts()
{
    KeyboardShortcutManager::shared().updateKeysSetFromUserShortcuts();
}

std::optional<std::set<quint16>> InputHotKeyServices::keysSet() const
{
    // A manager with no key set gives nullopt, not an empty set; otherwise its keys are copied
    // into a std::set.
    const auto &keys = KeyboardShortcutManager::shared().keysSet();
    if (!keys)
        return std::nullopt;
    return std::set<quint16>(keys->begin(), keys->end());
}

void InputHotKeyServices::setRecordingCallback(RecordingCallback callback)
{
    // The base member gets a copy before the callback is moved into the keyboard manager, so both
    // hold it.
    HotKeyServices::setRecordingCallback(callback);
    KeyboardShortcutManager::shared().onRecordingShortcut = std::move(callback);
}

void InputHotKeyServices::registerEventTap(bool userTriggered)
{
    EventTapManager::shared().registerEventTap(userTriggered);
}

void InputHotKeyServices::deregisterEventTap()
{
    EventTapManager::shared().deregisterEventTap();
}

QString InputHotKeyServices::displayTitle(const UserShortcut &shortcut) const
{
    return UserShortcutQueries::displayTitle(shortcut);
}

std::optional<QString> InputHotKeyServices::titleForAIItem(const std::shared_ptr<UserShortcut> &shortcut) const
{
    return UserShortcutQueries::titleForAIItem(shortcut);
}

void InputHotKeyServices::runKeyDownAction(const std::shared_ptr<UserShortcut> &shortcut)
{
    // If the query gives an empty function, nothing runs.
    if (const auto action = UserShortcutQueries::keyDownAction(shortcut))
        action();
}
