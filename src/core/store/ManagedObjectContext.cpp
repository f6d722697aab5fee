/*
 * Tracks a context's objects in three pending lists (inserted, updated, deleted) and in a registry
 * of weak pointers keyed by entity and primary key, which yields one live object per stored row.
 * Fetches ask the PersistentStore for rows and turn them into objects through objectForRow. When
 * the entity has pending changes, the result is filtered, extended, sorted and limited in memory.
 * save() validates, commits, assigns primary keys, clears the lists and passes SavedChanges to
 * other contexts: directly on the same thread, queued otherwise. Notifications are coalesced
 * through zero-delay single-shot timers.
 */
#include "core/store/ManagedObjectContext.h"

#include "core/store/AttributeValues.h"
#include "core/store/PersistentStore.h"
#include "core/store/StoreModel.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <unordered_set>

namespace {

bool matchesAll(const ManagedObject &object, const std::vector<FetchPredicate> &predicates)
{
    const auto &entity = object.entity();
    // all_of is true for an empty predicate list, so no predicates matches every object.
    return std::all_of(predicates.begin(), predicates.end(), [&](const FetchPredicate &predicate) {
        const int index = entity.indexOf(predicate.key);
        return AttributeValues::matches(entity.attribute(index).type, object.value(index), predicate);
    });
}

// Stored rows by row number, then unsaved ones in insertion order (the store's tie-break).
bool creationOrderLess(const ManagedObject &a, const ManagedObject &b)
{
    const auto ia = a.objectID();
    const auto ib = b.objectID();
    // Stored objects sort before unsaved ones. Among themselves they order by key or by temporary
    // number: p2 < p9 < t1 < t4.
    if (ia.isTemporary() != ib.isTemporary())
        return !ia.isTemporary();
    return ia.isTemporary() ? ia.temporaryNumber < ib.temporaryNumber : ia.primaryKey < ib.primaryKey;
}

} // namespace

ManagedObjectContext::ManagedObjectContext(std::shared_ptr<PersistentStore> store, QObject *parent)
    : QObject(parent), m_store(std::move(store))
{
    // Registering makes this context reachable through store->contexts() for merges and
    // store-change notifications.
    m_store->addContext(this);
}

ManagedObjectContext::~ManagedObjectContext()
{
    // Objects may outlive their context; their QPointer back to it clears itself.
    for (auto &object : m_inserted)
        object->m_inserted = false;
}

std::shared_ptr<ManagedObject> ManagedObjectContext::insertNewObject(const EntityDescription &entity)
{
    // The new object has primary key 0, so its ID stays temporary until save() assigns a key.
    auto object = entity.makeObject();
    object->m_context = this;
    object->m_inserted = true;
    m_inserted.push_back(object);
    scheduleChangeNotification();
    return object;
}

std::shared_ptr<ManagedObject> ManagedObjectContext::insertNewObject(const QString &entityName)
{
    const auto *entity = StoreModel::entityNamed(entityName);
    return entity ? insertNewObject(*entity) : nullptr;
}

void ManagedObjectContext::deleteObject(ManagedObject &object)
{
    // Ignoring already deleted objects keeps repeated calls from pushing duplicates into
    // m_deleted.
    if (object.m_context != this || object.m_deleted)
        return;
    object.m_deleted = true;
    if (object.m_inserted) {
        // Never stored: it simply leaves the context.
        object.m_inserted = false;
        object.m_context = nullptr;
        // m_deleted stays true, so the object still reports isDeleted after leaving the context.
        std::erase_if(m_inserted, [&](const auto &o) { return o.get() == &object; });
    } else {
        m_deleted.push_back(object.shared_from_this());
    }
    scheduleChangeNotification();
}

void ManagedObjectContext::objectDidChange(ManagedObject &object)
{
    // Inserted objects are written whole and deleted ones are not written, so only stored, live
    // objects enter m_updated. m_inUpdatedList keeps each object in the list at most once.
    if (object.m_inserted || object.m_deleted)
        return;
    if (!object.m_inUpdatedList) {
        object.m_inUpdatedList = true;
        m_updated.push_back(object.shared_from_this());
    }
    scheduleChangeNotification();
}

void ManagedObjectContext::applyRow(ManagedObject &object, std::vector<QVariant> &&values, bool keepChanges)
{
    for (size_t i = 0; i < values.size(); ++i) {
        // With keepChanges, locally changed attributes keep their values: mask 0b10 keeps
        // attribute 1 and takes every other attribute from the row. Without it, the row replaces
        // everything and the mask is cleared.
        if (!keepChanges || !(object.m_changedMask & (std::uint64_t(1) << i)))
            object.m_values[i] = std::move(values[i]);
    }
    if (!keepChanges)
        object.m_changedMask = 0;
}

std::shared_ptr<ManagedObject> ManagedObjectContext::objectForRow(const EntityDescription &entity, qint64 primaryKey,
                                                                  std::vector<QVariant> &&values)
{
    // operator[] creates an empty weak entry for an unseen row. An entry whose object has expired
    // is reused and filled below.
    auto &slot = m_registry[Key{&entity, primaryKey}];
    if (auto existing = slot.lock()) {
        // An object someone still holds is returned again, keeping its unsaved changes; stored
        // values overwrite only the untouched attributes.
        applyRow(*existing, std::move(values), true);
        return existing;
    }
    auto object = entity.makeObject();
    object->m_values = std::move(values);
    object->m_primaryKey = primaryKey;
    object->m_context = this;
    slot = object;
    return object;
}

void ManagedObjectContext::purgeRegistryIfLarge()
{
    // The scan runs only once the map reaches the threshold. The new threshold is twice the
    // survivors, but at least 1024: 3000 entries with 700 alive give 1400.
    if (m_registry.size() < m_purgeThreshold)
        return;
    std::erase_if(m_registry, [](const auto &entry) { return entry.second.expired(); });
    m_purgeThreshold = std::max<size_t>(1024, m_registry.size() * 2);
}

std::variant<ManagedObjectContext::ObjectList, StoreError> ManagedObjectContext::fetch(const FetchRequest &request)
{
    const auto *entity = StoreModel::entityNamed(request.entityName);
    if (!entity)
        return StoreError{0, QStringLiteral("no entity named \"%1\"").arg(request.entityName), {}};

    auto pendingFor = [&](const ObjectList &list) {
        return std::any_of(list.begin(), list.end(), [&](const auto &o) { return &o->entity() == entity; });
    };
    // The in-memory path runs only if some pending object has this entity; otherwise the store's
    // result is returned as it is.
    const bool withPending =
        request.includesPendingChanges && (pendingFor(m_inserted) || pendingFor(m_updated) || pendingFor(m_deleted));

    // The request's limit is withheld when merging, because dropped and added objects change which
    // rows fall inside it. It is applied after the in-memory sort.
    auto rows =
        m_store->fetchRows(*entity, request.predicates, request.sortDescriptors, withPending ? 0 : request.fetchLimit);
    if (auto *error = std::get_if<StoreError>(&rows))
        return *error;
    purgeRegistryIfLarge();

    ObjectList objects;
    auto &fetched = std::get<std::vector<PersistentStore::Row>>(rows);
    objects.reserve(fetched.size());
    for (auto &row : fetched)
        objects.push_back(objectForRow(*entity, row.primaryKey, std::move(row.values)));
    if (!withPending)
        return objects;

    // Judge by the unsaved values: drop deleted and no longer matching objects, add inserted and
    // changed ones that match now, then sort and limit in memory.
    std::unordered_set<const ManagedObject *> present;
    std::erase_if(objects, [&](const auto &o) {
        // The store matched stored values, so only objects with unsaved changes are rechecked
        // against the predicates.
        const bool drop = o->m_deleted || (o->m_changedMask != 0 && !matchesAll(*o, request.predicates));
        if (!drop)
            present.insert(o.get());
        return drop;
    });
    for (const auto *list : {&m_updated, &m_inserted}) {
        for (const auto &o : *list) {
            // The present set stops fetched or already added objects from appearing twice. The
            // context check excludes objects that merges or refreshes detached.
            if (&o->entity() == entity && !o->m_deleted && o->m_context == this && !present.count(o.get()) &&
                matchesAll(*o, request.predicates)) {
                present.insert(o.get());
                objects.push_back(o);
            }
        }
    }
    std::stable_sort(objects.begin(), objects.end(), [&](const auto &a, const auto &b) {
        for (const auto &sort : request.sortDescriptors) {
            const int index = entity->indexOf(sort.key);
            const int order = AttributeValues::compare(entity->attribute(index).type, a->value(index), b->value(index));
            if (order != 0)
                return sort.ascending ? order < 0 : order > 0;
        }
        // Ties after all sort descriptors fall back to creation order, so the result order does
        // not depend on list order.
        return creationOrderLess(*a, *b);
    });
    if (request.fetchLimit > 0 && objects.size() > size_t(request.fetchLimit))
        objects.resize(size_t(request.fetchLimit));
    return objects;
}

std::variant<qint64, StoreError> ManagedObjectContext::count(const FetchRequest &request)
{
    const auto *entity = StoreModel::entityNamed(request.entityName);
    if (!entity)
        return StoreError{0, QStringLiteral("no entity named \"%1\"").arg(request.entityName), {}};
    // The store counts directly unless pending changes may matter. Otherwise the count is the size
    // of a full in-memory fetch, with every matching row loaded.
    if (!request.includesPendingChanges || !hasChanges())
        return m_store->countRows(*entity, request.predicates);
    auto objects = fetch(request);
    if (auto *error = std::get_if<StoreError>(&objects))
        return *error;
    return qint64(std::get<ObjectList>(objects).size());
}

std::variant<BatchDeleteResult, StoreError> ManagedObjectContext::executeBatchDelete(const FetchRequest &request,
                                                                                     const QString &returnedKey)
{
    const auto *entity = StoreModel::entityNamed(request.entityName);
    if (!entity)
        return StoreError{0, QStringLiteral("no entity named \"%1\"").arg(request.entityName), {}};
    auto deleted = m_store->deleteRows(*entity, request.predicates, returnedKey);
    if (auto *error = std::get_if<StoreError>(&deleted))
        return *error;
    SavedChanges changes;
    // The deleted keys go to every context on the store, this one included, whatever its
    // automaticallyMergesChangesFromParent setting.
    for (qint64 key : std::get<BatchDeleteResult>(deleted).primaryKeys)
        changes.deleted.push_back(Key{entity, key});
    if (!changes.deleted.empty()) {
        for (auto *context : m_store->contexts()) {
            if (context->thread() == QThread::currentThread())
                context->mergeChangesFromSave(changes);
            else
                QMetaObject::invokeMethod(
                    context, [context, changes] { context->mergeChangesFromSave(changes); }, Qt::QueuedConnection);
        }
        notifyStoreChanged();
    }
    return deleted;
}

bool ManagedObjectContext::hasChanges() const
{
    // m_updated can hold objects whose changes were refreshed away, so each one is rechecked
    // through isUpdated.
    return !m_inserted.empty() || !m_deleted.empty() ||
           std::any_of(m_updated.begin(), m_updated.end(), [](const auto &o) { return o->isUpdated(); });
}

ManagedObjectContext::ObjectList ManagedObjectContext::insertedObjects() const
{
    return m_inserted;
}

ManagedObjectContext::ObjectList ManagedObjectContext::updatedObjects() const
{
    ObjectList list;
    std::copy_if(m_updated.begin(), m_updated.end(), std::back_inserter(list),
                 [this](const auto &o) { return o->isUpdated() && o->m_context == this; });
    return list;
}

ManagedObjectContext::ObjectList ManagedObjectContext::deletedObjects() const
{
    return m_deleted;
}

ManagedObjectContext::ObjectList ManagedObjectContext::registeredObjects() const
{
    // Inserted objects have no primary key and so are not in the registry; they are added here.
    // Registry entries whose object left this context are skipped.
    ObjectList list = m_inserted;
    for (const auto &[key, weak] : m_registry) {
        if (auto object = weak.lock(); object && object->m_context == this)
            list.push_back(std::move(object));
    }
    return list;
}

std::optional<StoreError> ManagedObjectContext::save()
{
    // With nothing to write, no signal is emitted and queued after-save actions stay for a later
    // save.
    if (!hasChanges())
        return std::nullopt;

    std::vector<ManagedObject *> inserted;
    std::vector<ManagedObject *> updated;
    std::vector<ManagedObject *> deleted;
    StoreError invalid{0, QStringLiteral("validation failed"), {}};
    // Every validation failure is collected before returning, so one error lists all bad objects
    // and nothing is committed.
    for (const auto &o : m_inserted) {
        if (auto why = o->validateForInsert())
            invalid.details << o->description() + QStringLiteral(": ") + *why;
        inserted.push_back(o.get());
    }
    for (const auto &o : m_updated) {
        if (!o->isUpdated() || o->m_context != this)
            continue;
        if (auto why = o->validateForUpdate())
            invalid.details << o->description() + QStringLiteral(": ") + *why;
        updated.push_back(o.get());
    }
    for (const auto &o : m_deleted)
        deleted.push_back(o.get());
    if (!invalid.details.isEmpty())
        return invalid;

    // The store returns one key per inserted object, in the same order: keys[i] belongs to
    // inserted[i].
    auto committed = m_store->commit(inserted, updated, deleted);
    if (auto *error = std::get_if<StoreError>(&committed))
        return *error;

    const auto &keys = std::get<std::vector<qint64>>(committed);
    for (size_t i = 0; i < inserted.size(); ++i) {
        auto *object = inserted[i];
        object->m_primaryKey = keys[i];
        object->m_inserted = false;
        object->m_changedMask = 0;
        // Registering the new key makes later fetches of this row return the same object.
        m_registry[Key{&object->entity(), object->m_primaryKey}] = object->weak_from_this();
    }
    SavedChanges changes;
    for (auto *object : updated) {
        // The values are copied together with the mask, so receivers take only the attributes that
        // changed.
        changes.updated.push_back(
            {Key{&object->entity(), object->m_primaryKey}, object->m_changedMask, object->m_values});
        object->m_changedMask = 0;
    }
    // The flag is cleared for every entry, including skipped ones, before the list is emptied;
    // otherwise later changes would never re-enter m_updated.
    for (auto &o : m_updated)
        o->m_inUpdatedList = false;
    for (auto *object : deleted) {
        changes.deleted.push_back(Key{&object->entity(), object->m_primaryKey});
        m_registry.erase(Key{&object->entity(), object->m_primaryKey});
        // Deleted objects leave the context but keep m_deleted set.
        object->m_context = nullptr;
    }
    m_inserted.clear();
    m_updated.clear();
    m_deleted.clear();

    for (auto *other : m_store->contexts()) {
        // Unlike a batch delete, only contexts that opted into merging receive the changes, and
        // never the saving context itself.
        if (other == this || !other->automaticallyMergesChangesFromParent())
            continue;
        if (other->thread() == QThread::currentThread())
            other->mergeChangesFromSave(changes);
        else
            QMetaObject::invokeMethod(
                other, [other, changes] { other->mergeChangesFromSave(changes); }, Qt::QueuedConnection);
    }

    // The actions are moved out first, so an action that calls runAfterNextSave queues for the
    // following save rather than extending this loop.
    auto actions = std::move(m_afterSave);
    m_afterSave.clear();
    for (auto &action : actions)
        action();
    emit didSave();
    scheduleChangeNotification();
    notifyStoreChanged();
    return std::nullopt;
}

void ManagedObjectContext::mergeChangesFromSave(const SavedChanges &changes)
{
    bool touched = false;
    for (const auto &key : changes.deleted) {
        auto found = m_registry.find(key);
        if (found == m_registry.end())
            continue;
        // The registry entry is removed whether or not its object is still alive.
        if (auto object = found->second.lock()) {
            object->m_deleted = true;
            detach(*object);
            touched = true;
        }
        m_registry.erase(found);
    }
    // This drops pending local deletes of rows another context already deleted, since the detach
    // above cleared their context.
    std::erase_if(m_deleted, [](const auto &o) { return o->m_context == nullptr; });
    for (const auto &update : changes.updated) {
        auto found = m_registry.find(update.key);
        if (found == m_registry.end())
            continue;
        if (auto object = found->second.lock()) {
            for (size_t i = 0; i < update.values.size(); ++i) {
                const auto bit = std::uint64_t(1) << i;
                // The other context's value is taken only where it changed the attribute and this
                // context did not; local unsaved changes win.
                if ((update.mask & bit) && !(object->m_changedMask & bit))
                    object->m_values[i] = update.values[i];
            }
            touched = true;
        }
    }
    if (touched)
        scheduleChangeNotification();
}

void ManagedObjectContext::detach(ManagedObject &object)
{
    // m_deleted is left to the caller.
    object.m_context = nullptr;
    object.m_inserted = false;
    object.m_inUpdatedList = false;
}

void ManagedObjectContext::rollback()
{
    for (auto &object : m_inserted) {
        // Unsaved inserts are discarded: each one is marked deleted and leaves the context.
        object->m_deleted = true;
        detach(*object);
    }
    m_inserted.clear();
    // Updated objects and objects pending deletion (their delete undone) are reloaded without
    // merging, which drops their local changes. Objects no longer in this context are skipped.
    auto reload = m_updated;
    for (auto &o : m_deleted) {
        o->m_deleted = false;
        reload.push_back(o);
    }
    m_deleted.clear();
    for (auto &object : m_updated)
        object->m_inUpdatedList = false;
    m_updated.clear();
    for (auto &object : reload) {
        if (object->m_context == this)
            refresh(*object, false);
    }
    // Queued after-save actions are dropped along with the changes.
    m_afterSave.clear();
    scheduleChangeNotification();
}

bool ManagedObjectContext::refresh(ManagedObject &object, bool mergeChanges)
{
    // Inserted objects and objects of other contexts have no stored row to reload; this is
    // reported as success.
    if (object.m_context != this || object.m_inserted)
        return true;
    // Only a refresh without merging undoes a pending delete.
    if (!mergeChanges && object.m_deleted) {
        object.m_deleted = false;
        std::erase_if(m_deleted, [&](const auto &o) { return o.get() == &object; });
    }
    auto row = m_store->fetchRow(object.entity(), object.m_primaryKey);
    if (std::holds_alternative<StoreError>(row))
        return false; // keep what we have
    auto &found = std::get<std::optional<PersistentStore::Row>>(row);
    // A missing row is handled like a deletion: the object is marked deleted, removed from the
    // registry and from pending deletes, and detached.
    if (!found) {
        // Gone from the store meanwhile.
        object.m_deleted = true;
        m_registry.erase(Key{&object.entity(), object.m_primaryKey});
        std::erase_if(m_deleted, [&](const auto &o) { return o.get() == &object; });
        detach(object);
    } else {
        applyRow(object, std::move(found->values), mergeChanges);
    }
    scheduleChangeNotification();
    return true;
}

void ManagedObjectContext::refreshAllObjects()
{
    for (const auto &object : registeredObjects()) {
        // Objects refreshed before the failure keep their new values.
        if (!refresh(*object, true))
            return; // the store does not answer; the objects keep what they have
    }
}

void ManagedObjectContext::runAfterNextSave(std::function<void()> action)
{
    m_afterSave.push_back(std::move(action));
}

void ManagedObjectContext::scheduleChangeNotification()
{
    if (m_notificationPending)
        return;
    m_notificationPending = true;
    // Many changes in one event-loop turn produce a single objectsDidChange. The timer is tied to
    // this context, so it is dropped if the context is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_notificationPending = false;
        emit objectsDidChange();
    });
}

void ManagedObjectContext::notifyStoreChanged()
{
    // Every context on the store is told, this one included, whether or not it holds the affected
    // rows.
    for (auto *context : m_store->contexts()) {
        if (context->thread() == QThread::currentThread())
            context->scheduleStoreChangeNotification();
        else
            QMetaObject::invokeMethod(
                context, [context] { context->scheduleStoreChangeNotification(); }, Qt::QueuedConnection);
    }
}

void ManagedObjectContext::scheduleStoreChangeNotification()
{
    if (m_storeNotificationPending)
        return;
    m_storeNotificationPending = true;
    QTimer::singleShot(0, this, [this] {
        m_storeNotificationPending = false;
        emit storeDidChange();
    });
}
