/*
 * Reads shortcut rows out of a managed object context through fetch requests and logs failures.
 * cdGetEntity is the untyped entity fetch that getAllUserShortcuts builds on. getUserShortcuts
 * uses the typed fetch, and userShortcutsFetchRequest only builds a request for callers to run.
 * The overloads without a context forward to the shared persistence controller's view context.
 */
#include "input/DatabaseHelpers.h"

#include "core/LogManager.h"
#include "core/store/PersistenceController.h"
#include "core/store/UserShortcut.h"

ManagedObjectContext::ObjectList DatabaseHelpers::cdGetEntity(const QString &entityName, ManagedObjectContext &context,
                                                              const std::vector<SortDescriptor> &sortDescriptors)
{
    FetchRequest request;
    request.entityName = entityName;
    request.sortDescriptors = sortDescriptors;
    auto result = context.fetch(request);
    // fetch returns either an object list or a StoreError. On an error the description is logged
    // and an empty list comes back, so callers cannot tell a failure from an entity with no rows.
    if (const auto *error = std::get_if<StoreError>(&result)) {
        LogManager::shared().log(LogLevel::error,
                                 QStringLiteral("cdGetEntity() - error while fetching database records: ") +
                                     error->description());
        return {};
    }
    return std::get<ManagedObjectContext::ObjectList>(std::move(result));
}

std::vector<std::shared_ptr<UserShortcut>> DatabaseHelpers::getAllUserShortcuts()
{
    return getAllUserShortcuts(PersistenceController::shared().viewContext());
}

std::vector<std::shared_ptr<UserShortcut>> DatabaseHelpers::getAllUserShortcuts(ManagedObjectContext &context)
{
    std::vector<std::shared_ptr<UserShortcut>> rows;
    for (auto &object : cdGetEntity(UserShortcut::entityDescription().name(), context)) {
        // Entities are compared by address. If any object is not a UserShortcut, the whole result
        // is dropped rather than filtered, so the static_pointer_cast below only ever sees
        // UserShortcut objects.
        if (&object->entity() != &UserShortcut::entityDescription())
            return {};
        rows.push_back(std::static_pointer_cast<UserShortcut>(object));
    }
    return rows;
}

std::optional<std::vector<std::shared_ptr<UserShortcut>>>
DatabaseHelpers::getUserShortcuts(bool sortedByOrderAscending, bool sortedByTimestampAscending)
{
    return getUserShortcuts(sortedByOrderAscending, sortedByTimestampAscending,
                            PersistenceController::shared().viewContext());
}

std::optional<std::vector<std::shared_ptr<UserShortcut>>>
DatabaseHelpers::getUserShortcuts(bool sortedByOrderAscending, bool sortedByTimestampAscending,
                                  ManagedObjectContext &context)
{
    FetchRequest request = UserShortcut::fetchRequest();
    // Rows are ordered by `order` first; `timestamp` only breaks ties between equal orders. Each
    // bool picks ascending (true) or descending (false).
    request.sortDescriptors = {{QStringLiteral("order"), sortedByOrderAscending},
                               {QStringLiteral("timestamp"), sortedByTimestampAscending}};
    auto result = context.fetch<UserShortcut>(request);
    if (std::holds_alternative<StoreError>(result)) {
        LogManager::shared().log(LogLevel::warning,
                                 QStringLiteral("getUserShortcuts(sortedByOrderAscending:sortedByTimestampAscending:) "
                                                "- unable to fetch userShortcuts"));
        // A failure gives none, unlike a successful fetch with no rows, which gives an empty
        // vector.
        return std::nullopt;
    }
    return std::get<std::vector<std::shared_ptr<UserShortcut>>>(std::move(result));
}

FetchRequest DatabaseHelpers::userShortcutsFetchRequest()
{
    FetchRequest request = UserShortcut::fetchRequest();
    request.sortDescriptors = {{QStringLiteral("order"), true}, {QStringLiteral("timestamp"), true}};
    // Unsaved inserts and edits in the context appear in the result too.
    request.includesPendingChanges = true;
    return request;
}
