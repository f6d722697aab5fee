#pragma once

#include "core/store/EntityDescription.h"
#include "core/store/ManagedObjectID.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ManagedObjectContext;

// One row of an entity, as an object of a context. Attribute changes are tracked by the context
// and written when it saves. An object deleted and saved belongs to no context any more.
class ManagedObject : public std::enable_shared_from_this<ManagedObject> {
public:
    virtual ~ManagedObject();
    ManagedObject(const ManagedObject &) = delete;
    ManagedObject &operator=(const ManagedObject &) = delete;

    const EntityDescription &entity() const { return *m_entity; }
    ManagedObjectID objectID() const;
    ManagedObjectContext *managedObjectContext() const;

    bool isInserted() const { return m_inserted; }
    bool isUpdated() const { return m_changedMask != 0 && !m_inserted && !m_deleted; }
    bool isDeleted() const { return m_deleted; }
    bool hasChanges() const { return m_inserted || m_deleted || m_changedMask != 0; }

    // "<LogEntry x-ordella://Persistence/LogEntry/p3>": no attribute values, so it is safe to log.
    QString description() const;

    // Why the object cannot be stored as it is, or nothing when it can.
    std::optional<QString> validateForInsert() const { return validate(); }
    std::optional<QString> validateForUpdate() const { return validate(); }

    // The attribute's value in its stored form (see AttributeType); setValue() also takes the
    // natural types (QUuid, QDateTime, QUrl).
    const QVariant &value(int attribute) const { return m_values[size_t(attribute)]; }
    void setValue(int attribute, const QVariant &value);

protected:
    explicit ManagedObject(const EntityDescription &entity);

    virtual std::optional<QString> validate() const { return std::nullopt; }

    std::optional<QString> textValue(int attribute) const;
    void setTextValue(int attribute, const std::optional<QString> &text);
    std::optional<QUuid> uuidValue(int attribute) const;
    void setUuidValue(int attribute, const std::optional<QUuid> &uuid);
    std::optional<QDateTime> dateValue(int attribute) const;
    void setDateValue(int attribute, const std::optional<QDateTime> &date);
    std::optional<QUrl> urlValue(int attribute) const;
    void setUrlValue(int attribute, const std::optional<QUrl> &url);
    qint16 int16Value(int attribute) const;
    void setInt16Value(int attribute, qint16 number);
    bool boolValue(int attribute) const;
    void setBoolValue(int attribute, bool flag);

private:
    friend class ManagedObjectContext;
    friend class PersistentStore;

    const EntityDescription *m_entity;
    std::vector<QVariant> m_values;
    std::uint64_t m_changedMask = 0; // attributes changed since the last save or refresh
    qint64 m_primaryKey = 0;
    quint64 m_temporaryNumber = 0;
    QPointer<ManagedObjectContext> m_context;
    bool m_inserted = false;
    bool m_deleted = false;
    bool m_inUpdatedList = false;
};
