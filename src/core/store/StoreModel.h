#pragma once

#include <QStringView>

#include <vector>

class EntityDescription;

// The entities of the "Persistence" store: UserShortcut, LogEntry, Substitution, IntelligencePreset.
namespace StoreModel {
const std::vector<const EntityDescription *> &entities();
// The entity of that name, or nullptr.
const EntityDescription *entityNamed(QStringView name);
} // namespace StoreModel
