#include "core/store/MigrationHelper.h"

#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "core/store/CdSaveContext.h"
#include "core/store/PersistenceController.h"
#include "core/store/UserShortcut.h"

#include <QSet>

#include <algorithm>

namespace {
const QString kLastKnownBuildKey = QStringLiteral("lastKnownBuild");
// Set once the category migration has run on this installation: every build of this series is
// numbered below 216, so the build number alone would run it again after every update.
const QString kCategoryMigrationDoneKey = QStringLiteral("categoryMigrationDone");

void log(LogLevel level, const QString &text)
{
    LogManager::shared().log(level, text);
}
} // namespace

bool MigrationHelper::checkAndMigrate()
{
    return checkAndMigrate(PersistenceController::shared().viewContext(), UserDefaults::standard(),
                           AppConstants::appBuild());
}

int MigrationHelper::buildNumberFrom(const QString &text)
{
    // An optional sign and decimal digits only (as "^[+-]?[0-9]+$", whose "$" also lets one final
    // line break through); no regular expression at launch.
    QStringView digits = text;
    if (digits.endsWith(u'\n'))
        digits.chop(1);
    if (digits.startsWith(u'+') || digits.startsWith(u'-'))
        digits = digits.mid(1);
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return 0;
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok ? number : 0;
}

bool MigrationHelper::checkAndMigrate(ManagedObjectContext &context, UserDefaults &defaults,
                                      const QString &runningBuild)
{
    const int currentBuild = buildNumberFrom(runningBuild);
    const bool known = defaults.contains(kLastKnownBuildKey);
    const int lastKnownBuild = known ? defaults.intValue(kLastKnownBuildKey) : 0;
    log(LogLevel::info, QStringLiteral("checkAndMigrate() - currentBuild: %1) / lastKnownBuild: %2")
                            .arg(currentBuild)
                            .arg(lastKnownBuild));

    // Due for data of builds up to 215, once per installation. A build that already stored itself
    // has migrated its data (before the mark existed): mark it done without rewriting the rows.
    const bool oldData = lastKnownBuild <= kLastBuildBeforeCategoryMigration;
    const bool done = defaults.boolValue(kCategoryMigrationDoneKey);
    const bool ranAtThisBuild = known && lastKnownBuild == currentBuild;
    const bool due = oldData && !done && !ranAtThisBuild;
    if (!due) {
        log(LogLevel::info, QStringLiteral("checkAndMigrate() - no migration needed this time"));
        if (oldData && !done)
            defaults.setValue(kCategoryMigrationDoneKey, true);
    } else if (!migratePre_build_216(context)) {
        log(LogLevel::warning, QStringLiteral("checkAndMigrate() - migration not saved, it runs again at the next "
                                              "start"));
        return true;
    } else {
        defaults.setValue(kCategoryMigrationDoneKey, true);
    }
    // The same build again writes nothing: the settings file is left alone on an ordinary launch.
    if (!known || lastKnownBuild != currentBuild)
        defaults.setValue(kLastKnownBuildKey, currentBuild);
    return true;
}

bool MigrationHelper::migratePre_build_216(ManagedObjectContext &context)
{
    log(LogLevel::info, QStringLiteral("migratePre_build_216()"));
    auto fetched = context.fetch<UserShortcut>();
    if (auto *error = std::get_if<StoreError>(&fetched)) {
        log(LogLevel::error,
            QStringLiteral("cdGetEntity() - error while fetching database records: ") + error->description());
        return false;
    }
    QSet<QString> languageCodes;
    for (const auto &language : AppConstants::languages()) {
        if (!language.code.isEmpty()) // the table's empty placeholder names no language
            languageCodes.insert(language.code);
    }
    for (const auto &shortcut : std::get<std::vector<std::shared_ptr<UserShortcut>>>(fetched)) {
        const QString itemId = shortcut->intelligenceActionItemIdString().value_or(QString());
        const bool translation = languageCodes.contains(itemId);
        log(LogLevel::info,
            QStringLiteral("migratePre_build_216() - migrating shortcut with shortcutActionRawValue: ") +
                shortcut->shortcutActionRawValue().value_or(QStringLiteral("??")) +
                (translation ? QStringLiteral(" to .translation") : QStringLiteral(" to .action")));
        shortcut->setIntelligenceActionCategoryRawValue(translation ? QStringLiteral("translation")
                                                                    : QStringLiteral("action"));
    }
    return AppHelpers::cdSaveContext(&context, QStringLiteral("migratePre_build_216()"));
}
