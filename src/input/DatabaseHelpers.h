#pragma once

#include "core/store/FetchRequest.h"
#include "core/store/ManagedObjectContext.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class UserShortcut;

// Fetches of shortcut rows. Every operation works on the given context; without one, on the
// store's main-thread context. GUI thread.
class DatabaseHelpers {
public:
    // The objects of the named entity, sorted as given; empty (with an error log line) on failure.
    static ManagedObjectContext::ObjectList cdGetEntity(const QString &entityName, ManagedObjectContext &context,
                                                        const std::vector<SortDescriptor> &sortDescriptors = {});

    // Every row, in the store's order; empty on failure.
    static std::vector<std::shared_ptr<UserShortcut>> getAllUserShortcuts();
    static std::vector<std::shared_ptr<UserShortcut>> getAllUserShortcuts(ManagedObjectContext &context);

    // Every row by `order`, then `timestamp`, each in the given direction; none when the fetch fails.
    static std::optional<std::vector<std::shared_ptr<UserShortcut>>> getUserShortcuts(bool sortedByOrderAscending,
                                                                                      bool sortedByTimestampAscending);
    static std::optional<std::vector<std::shared_ptr<UserShortcut>>>
    getUserShortcuts(bool sortedByOrderAscending, bool sortedByTimestampAscending, ManagedObjectContext &context);

    // The rows by `order` then `timestamp`, ascending, unsaved changes included (for live lists).
    static FetchRequest userShortcutsFetchRequest();

private:
    DatabaseHelpers() = delete;
};
