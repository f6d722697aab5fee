#pragma once

#include "core/store/FetchPredicate.h"
#include "core/store/SortDescriptor.h"

#include <QString>

#include <vector>

// What to fetch: every object of the entity that meets all predicates, sorted by the descriptors
// in turn (then by creation order), at most `fetchLimit` (0 = all). With `includesPendingChanges`
// (the default) unsaved inserts, updates and deletes of the context are taken into account.
struct FetchRequest {
    QString entityName;
    std::vector<FetchPredicate> predicates;
    std::vector<SortDescriptor> sortDescriptors;
    int fetchLimit = 0;
    bool includesPendingChanges = true;
};
