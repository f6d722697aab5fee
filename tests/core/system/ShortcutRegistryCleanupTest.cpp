/*
 * Tests the cleanup of shortcut settings through ShortcutRegistryAccess, whose callbacks stand in
 * for both the settings store and the registry. Keys that start with registryName followed by "_"
 * are checked against the known shortcut identifiers. Unknown identifiers are passed to
 * disableAndReset, and their keys are passed to removeSetting. Known identifiers are logged as
 * skipped, and other keys are left alone.
 */
#include "SystemTestSupport.h"

#include "core/system/ShortcutRegistryCleanup.h"

class ShortcutRegistryCleanupTest : public SystemFixture {};

TEST_F(ShortcutRegistryCleanupTest, EntriesWithoutAShortcutRowAreDisabledResetAndRemoved)
{
    const QString known = QStringLiteral("8F2B1C3A-0000-4000-8000-00000000000A");
    // The keys are: one known identifier, one unknown identifier, the bare prefix (an empty
    // identifier), a key with a longer prefix, and an unrelated setting.
    QStringList settings{QStringLiteral("KeyboardShortcuts_") + known,
                         QStringLiteral("KeyboardShortcuts_DEADBEEF-0000-4000-8000-000000000000"),
                         QStringLiteral("KeyboardShortcuts_"), // exactly the prefix: an empty identifier
                         QStringLiteral("KeyboardShortcutsX_other"), QStringLiteral("soundEnabled")};
    QStringList reset;
    AppHelpers::ShortcutRegistryAccess access;
    access.registryName = QStringLiteral("KeyboardShortcuts");
    access.settingsKeys = [&] { return settings; };
    // The known identifier is supplied in lower case, yet the key in upper case is still skipped.
    access.shortcutUuids = [&] { return QStringList{known.toLower()}; }; // compared in upper case
    access.disableAndReset = [&](const QString &name) { reset.append(name); };
    access.removeSetting = [&](const QString &key) { settings.removeAll(key); };

    AppHelpers::cleanupShortcutsByUserDefaults(access);

    // Unknown identifiers are reset in key order, and the bare prefix passes an empty name. Only
    // those keys disappear from settings.
    EXPECT_EQ(reset, QStringList({QStringLiteral("DEADBEEF-0000-4000-8000-000000000000"), QString()}));
    EXPECT_EQ(settings, QStringList({QStringLiteral("KeyboardShortcuts_") + known,
                                     QStringLiteral("KeyboardShortcutsX_other"), QStringLiteral("soundEnabled")}));
    const QString log = logText();
    EXPECT_TRUE(
        log.contains(QStringLiteral("cleanupShortcutsByUserDefaults() - KeyboardShortcuts Hotkey with UUID %1 is "
                                    "known by ODL, skipping")
                         .arg(known)));
    EXPECT_TRUE(log.contains(QStringLiteral("cleanupShortcutsByUserDefaults() - KeyboardShortcuts Hotkey with UUID "
                                            "DEADBEEF-0000-4000-8000-000000000000 is not known by ODL, disabling and "
                                            "resetting")));
    EXPECT_TRUE(log.contains(QStringLiteral("cleanupShortcutsByUserDefaults() - finished checks in ")));
}
