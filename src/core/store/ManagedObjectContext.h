#pragma once

#include "core/store/BatchDeleteResult.h"
#include "core/store/FetchRequest.h"
#include "core/store/ManagedObject.h"
#include "core/store/StoreError.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

class PersistentStore;

// A unit of work on the store: objects fetched through it are unique per row (one object per row
// while anyone holds it); inserts, attribute changes and deletes are tracked and written by save()
// in one transaction. Lives on one thread; every call happens there.
class ManagedObjectContext : public QObject {
    Q_OBJECT

public:
    using ObjectList = std::vector<std::shared_ptr<ManagedObject>>;

    explicit ManagedObjectContext(std::shared_ptr<PersistentStore> store, QObject *parent = nullptr);
    ~ManagedObjectContext() override;

    PersistentStore &store() const { return *m_store; }

    // When true, saves of other contexts on the same store are merged in: rows they deleted leave
    // this context, attributes they changed are taken over unless changed here too.
    bool automaticallyMergesChangesFromParent() const { return m_mergesChanges; }
    void setAutomaticallyMergesChangesFromParent(bool merges) { m_mergesChanges = merges; }

    template <class T> std::shared_ptr<T> insertNewObject()
    {
        return std::static_pointer_cast<T>(insertNewObject(T::entityDescription()));
    }
    std::shared_ptr<ManagedObject> insertNewObject(const EntityDescription &entity);
    // nullptr for an unknown entity name.
    std::shared_ptr<ManagedObject> insertNewObject(const QString &entityName);

    // Marks the object for deletion at the next save; an object not yet saved simply leaves the
    // context. Objects of other contexts are ignored.
    void deleteObject(ManagedObject &object);

    std::variant<ObjectList, StoreError> fetch(const FetchRequest &request);
    template <class T>
    std::variant<std::vector<std::shared_ptr<T>>, StoreError> fetch(FetchRequest request = T::fetchRequest())
    {
        if (request.entityName.isEmpty())
            request.entityName = T::entityDescription().name();
        auto result = fetch(request);
        if (auto *error = std::get_if<StoreError>(&result))
            return *error;
        std::vector<std::shared_ptr<T>> typed;
        auto &objects = std::get<ObjectList>(result);
        typed.reserve(objects.size());
        for (auto &object : objects)
            typed.push_back(std::static_pointer_cast<T>(std::move(object)));
        return typed;
    }
    std::variant<qint64, StoreError> count(const FetchRequest &request);

    // Deletes every stored row the request's predicates match straight in the store, in one
    // transaction, without loading them; every context on the store forgets those rows. Unsaved
    // changes are not considered. `returnedKey` asks for one attribute's values of the deleted rows.
    std::variant<BatchDeleteResult, StoreError> executeBatchDelete(const FetchRequest &request,
                                                                   const QString &returnedKey = QString());

    bool hasChanges() const;
    ObjectList insertedObjects() const;
    ObjectList updatedObjects() const;
    ObjectList deletedObjects() const;
    // Every object of this context that someone still holds, changed or not.
    ObjectList registeredObjects() const;

    // Validates the inserted and updated objects, then writes every change in one transaction.
    // On failure nothing is written and the changes stay in the context.
    std::optional<StoreError> save();
    // Forgets every unsaved change.
    void rollback();
    // Reloads the object's attributes from the store; with mergeChanges its own unsaved changes
    // stay, without them they are dropped (a pending delete included). False when the store could
    // not be read (the object keeps its values then).
    bool refresh(ManagedObject &object, bool mergeChanges);
    // refresh(…, true) for every registered object, up to the first store failure.
    void refreshAllObjects();

    // Runs once, right after the next save() that wrote to the store; rollback() drops it.
    void runAfterNextSave(std::function<void()> action);

signals:
    // Objects were inserted, changed, deleted, refreshed or merged (coalesced, delivered later).
    void objectsDidChange();
    // A save wrote to the store.
    void didSave();
    // Some context on the same store, this one included, wrote to it (a save or a batch delete),
    // whether or not this context holds the rows. Coalesced, delivered later.
    void storeDidChange();

private:
    friend class ManagedObject;

    struct Key {
        const EntityDescription *entity;
        qint64 primaryKey;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key &key) const noexcept
        {
            return std::hash<const void *>()(key.entity) ^ std::hash<qint64>()(key.primaryKey);
        }
    };
    struct SavedChanges {
        std::vector<Key> deleted;
        struct Update {
            Key key;
            std::uint64_t mask;
            std::vector<QVariant> values;
        };
        std::vector<Update> updated;
    };

    void objectDidChange(ManagedObject &object);
    void mergeChangesFromSave(const SavedChanges &changes);
    std::shared_ptr<ManagedObject> objectForRow(const EntityDescription &entity, qint64 primaryKey,
                                                std::vector<QVariant> &&values);
    void applyRow(ManagedObject &object, std::vector<QVariant> &&values, bool keepChanges);
    void detach(ManagedObject &object);
    void scheduleChangeNotification();
    void scheduleStoreChangeNotification();
    void notifyStoreChanged();
    void purgeRegistryIfLarge();

    std::shared_ptr<PersistentStore> m_store;
    bool m_mergesChanges = false;
    std::unordered_map<Key, std::weak_ptr<ManagedObject>, KeyHash> m_registry;
    size_t m_purgeThreshold = 1024;
    ObjectList m_inserted;
    ObjectList m_updated; // may hold objects whose changes were refreshed away; filtered on use
    ObjectList m_deleted;
    std::vector<std::function<void()>> m_afterSave;
    bool m_notificationPending = false;
    bool m_storeNotificationPending = false;
};
