#pragma once

#include "ai/AIModelItem.h"

#include <QList>

#include <memory>
#include <optional>
#include <vector>

class IntelligencePreset;
class ManagedObjectContext;
class UserDefaults;

// What the AI pane keeps true of the store and the settings. The pane runs it when it appears and on
// changes; the launch runs it too, since the pane is built only when its tab is first shown.
class IntelligencePaneUpkeep {
public:
    // Every stored preset by ascending order (equal orders keep the store's order); none when the fetch fails.
    static std::optional<std::vector<std::shared_ptr<IntelligencePreset>>> presets(ManagedObjectContext &context);
    // Adds a blank preset last, on the first of `models`, unless one exists.
    static void addNewPresetIfNeeded(ManagedObjectContext &context, const QList<AIModelItem> &models);
    // Removes the translation languages without a code; the setting is written only when one went.
    static void pruneTranslationLanguages(UserDefaults &defaults);
};
