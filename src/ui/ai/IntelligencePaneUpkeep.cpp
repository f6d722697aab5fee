/*
 * Keeps the AI preset store and the translation-language setting in a usable state. presets
 * fetches every preset sorted by order and returns none on a store error. addNewPresetIfNeeded
 * then does nothing; otherwise it uses that list to decide whether a blank preset is needed and
 * which order it gets, and saves through the shared save helper. pruneTranslationLanguages works
 * on the user defaults alone.
 */
#include "ui/ai/IntelligencePaneUpkeep.h"

#include "ai/IntelligenceViewModel.h"

#include "core/AppConstants.h"
#include "core/LocalizedLanguage.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "core/store/CdSaveContext.h"
#include "core/store/IntelligencePreset.h"
#include "core/store/ManagedObjectContext.h"

#include <QUuid>

#include <algorithm>
#include <limits>

namespace {

void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}

// An absent text and an empty one count the same, so a preset whose title was never set is as
// blank as one whose title was cleared.
bool isEmptyText(const std::optional<QString> &text)
{
    return !text || text->isEmpty();
}

bool isBlankPreset(const IntelligencePreset &preset)
{
    return isEmptyText(preset.title()) && isEmptyText(preset.prompt());
}

} // namespace

std::optional<std::vector<std::shared_ptr<IntelligencePreset>>>
IntelligencePaneUpkeep::presets(ManagedObjectContext &context)
{
    FetchRequest request = IntelligencePreset::fetchRequest();
    request.sortDescriptors.push_back(SortDescriptor{QStringLiteral("order"), true});
    auto result = context.fetch<IntelligencePreset>(request);
    // A failed fetch is logged and reported as none rather than an empty list, so a caller can
    // tell an empty store from one that could not be read.
    if (auto *error = std::get_if<StoreError>(&result)) {
        log(LogLevel::error, QStringLiteral("IntelligenceView - failed to fetch presets: ") + error->description());
        return std::nullopt;
    }
    auto presets = std::get<std::vector<std::shared_ptr<IntelligencePreset>>>(std::move(result));
    std::stable_sort(presets.begin(), presets.end(),
                     [](const auto &a, const auto &b) { return a->order() < b->order(); });
    return presets;
}

void IntelligencePaneUpkeep::addNewPresetIfNeeded(ManagedObjectContext &context, const QList<AIModelItem> &models)
{
    const auto stored = presets(context);
    if (!stored)
        return;
    if (std::any_of(stored->begin(), stored->end(), [](const auto &preset) { return isBlankPreset(*preset); })) {
        log(LogLevel::debug, QStringLiteral("addNewPresetIfNeeded(): No need to add a new preset, skipping..."));
        return;
    }
    log(LogLevel::debug, QStringLiteral("addNewPresetIfNeeded(): Adding a new preset..."));
    // Starting at -1 gives the first preset of an empty store order 0; with stored orders 0, 3 and
    // 5 the new preset gets 6.
    qint16 highest = -1;
    for (const auto &preset : *stored)
        highest = std::max(highest, preset->order());
    if (highest == std::numeric_limits<qint16>::max()) {
        // No order is left above the last one: number the presets from 0 in their display order first.
        highest = -1;
        for (const auto &preset : *stored)
            preset->setOrder(++highest);
    }
    auto preset = context.insertNewObject<IntelligencePreset>();
    // highest + 1 is computed as int and cast back; after the renumbering it stays in range, e.g.
    // three presets whose highest order was 32767 become 0, 1 and 2, and the new one gets 3.
    preset->setOrder(qint16(highest + 1));
    preset->setUuid(QUuid::createUuid());
    preset->setModel(models.isEmpty() ? QString() : models.first().model.value_or(QString()));
    AppHelpers::cdSaveContext(&context, QStringLiteral("addNewPresetIfNeeded()"));
}

void IntelligencePaneUpkeep::pruneTranslationLanguages(UserDefaults &defaults)
{
    const QString key = QString::fromLatin1(IntelligenceViewModel::kAiLocalizedTranslationLanguages);
    // When nothing is stored, the default languages are read; if one of them lacks a code, the
    // pruned defaults are written as the stored list.
    QList<LocalizedLanguage> languages = defaults.list<LocalizedLanguage>(key, defaultTranslationLanguages());
    if (languages.removeIf([](const LocalizedLanguage &language) { return language.code.isEmpty(); }) > 0)
        defaults.setList(key, languages);
}
