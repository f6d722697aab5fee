/*
 * Lists the store's entity descriptions once, in a fixed order, and finds one by name with a
 * linear scan, returning nullptr when nothing matches.
 */
#include "core/store/StoreModel.h"

#include "core/store/IntelligencePreset.h"
#include "core/store/LogEntry.h"
#include "core/store/Substitution.h"
#include "core/store/UserShortcut.h"

namespace StoreModel {

const std::vector<const EntityDescription *> &entities()
{
    static const std::vector<const EntityDescription *> all{
        &UserShortcut::entityDescription(),
        &LogEntry::entityDescription(),
        &Substitution::entityDescription(),
        &IntelligencePreset::entityDescription(),
    };
    return all;
}

const EntityDescription *entityNamed(QStringView name)
{
    for (const auto *entity : entities()) {
        // Names compare exactly, with case significant.
        if (entity->name() == name)
            return entity;
    }
    return nullptr;
}

} // namespace StoreModel
