#pragma once

#include <QString>

class EntityDescription;

// Identity of an object: its entity and its row number once stored, a temporary number before.
struct ManagedObjectID {
    const EntityDescription *entity = nullptr;
    qint64 primaryKey = 0;
    quint64 temporaryNumber = 0;

    bool isTemporary() const { return primaryKey == 0; }
    // "x-ordella://Persistence/LogEntry/p42" (stored) or ".../t7" (not yet stored).
    QString uriRepresentation() const;

    friend bool operator==(const ManagedObjectID &, const ManagedObjectID &) = default;
};
