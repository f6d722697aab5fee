#pragma once

#include <QString>

class ManagedObjectContext;
class UserDefaults;

// Brings stored data of older builds up to date, checked once per start, before the default shortcut
// set is made. The category migration runs once per installation ("categoryMigrationDone"); the
// running build is stored in "lastKnownBuild" only when the due migration saved, so a failed
// migration runs again at the next start.
class MigrationHelper {
public:
    static constexpr int kLastBuildBeforeCategoryMigration = 215;

    // On the application's store, settings and build; always true.
    static bool checkAndMigrate();
    static bool checkAndMigrate(ManagedObjectContext &context, UserDefaults &defaults, const QString &runningBuild);

    // Sets every shortcut's AI category to "translation" when its item id is a language code of
    // the language table, else to "action", and saves. True when the rows were read and saved.
    static bool migratePre_build_216(ManagedObjectContext &context);

    // An optional sign and decimal digits, else 0.
    static int buildNumberFrom(const QString &text);

private:
    MigrationHelper() = delete;
};
