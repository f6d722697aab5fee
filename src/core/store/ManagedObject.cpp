/*
 * Holds one entity row's attribute values as QVariants in the entity's attribute order, each
 * starting from that attribute's default. Typed getters and setters map an absent value to
 * std::nullopt. Every setter funnels into setValue, which converts to the stored form, skips equal
 * values, sets the attribute's bit in the changed mask and reports the change to the owning
 * context. Identity is the entity plus the primary key once stored, or a temporary number before
 * that.
 */
#include "core/store/ManagedObject.h"

#include "core/store/AttributeValues.h"
#include "core/store/ManagedObjectContext.h"

#include <atomic>

namespace {
// The counter is process-wide and atomic, so objects created on different threads still get
// distinct numbers. Pre-increment makes the first number 1, so a temporary number is never 0.
quint64 nextTemporaryNumber()
{
    static std::atomic<quint64> counter{0};
    return ++counter;
}

} // namespace

QString ManagedObjectID::uriRepresentation() const
{
    // An ID without an entity shows "?" in place of the name. Primary key 0 selects the temporary
    // form: key 3 gives ".../p3", while temporary number 7 with key 0 gives ".../t7".
    const QString entityName = entity ? entity->name() : QStringLiteral("?");
    return isTemporary() ? QStringLiteral("x-ordella://Persistence/%1/t%2").arg(entityName).arg(temporaryNumber)
                         : QStringLiteral("x-ordella://Persistence/%1/p%2").arg(entityName).arg(primaryKey);
}

ManagedObject::ManagedObject(const EntityDescription &entity)
    : m_entity(&entity), m_temporaryNumber(nextTemporaryNumber())
{
    // m_values always has one slot per attribute, so value(i) is valid for every attribute index
    // of the entity.
    m_values.reserve(size_t(entity.attributeCount()));
    for (const auto &attribute : entity.attributes())
        m_values.push_back(attribute.defaultValue);
}

ManagedObject::~ManagedObject() = default;

ManagedObjectID ManagedObject::objectID() const
{
    return ManagedObjectID{m_entity, m_primaryKey, m_temporaryNumber};
}

ManagedObjectContext *ManagedObject::managedObjectContext() const
{
    return m_context.data();
}

QString ManagedObject::description() const
{
    return QStringLiteral("<%1 %2>").arg(m_entity->name(), objectID().uriRepresentation());
}

void ManagedObject::setValue(int attribute, const QVariant &value)
{
    // Values are compared in stored form, so setting a QUuid whose stored text equals the current
    // value marks nothing. Nullness is checked separately, so a null value and a present one that
    // compare equal still count as a change.
    const AttributeType type = m_entity->attribute(attribute).type;
    QVariant storedValue = AttributeValues::stored(type, value);
    auto &slot = m_values[size_t(attribute)];
    if (slot.isNull() == storedValue.isNull() && AttributeValues::compare(type, slot, storedValue) == 0)
        return;
    slot = std::move(storedValue);
    // Each attribute index has one bit: attribute 5 sets 0x20. The context uses these bits to
    // merge and refresh attribute by attribute.
    m_changedMask |= std::uint64_t(1) << attribute;
    // Objects without a context only record the bit. The context ignores inserted and deleted
    // objects here.
    if (auto *context = m_context.data())
        context->objectDidChange(*this);
}

std::optional<QString> ManagedObject::textValue(int attribute) const
{
    const QVariant &v = value(attribute);
    return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}

void ManagedObject::setTextValue(int attribute, const std::optional<QString> &text)
{
    // An empty text stays a present value; only nullopt is absent.
    setValue(attribute, text ? QVariant(text->isNull() ? QString(QLatin1String("")) : *text) : QVariant());
}

std::optional<QUuid> ManagedObject::uuidValue(int attribute) const
{
    const QVariant &v = value(attribute);
    if (v.isNull())
        return std::nullopt;
    // Text that does not parse gives a null QUuid.
    const QUuid uuid = QUuid::fromString(v.toString());
    return uuid.isNull() ? std::nullopt : std::optional<QUuid>(uuid); // unreadable text counts as absent
}

void ManagedObject::setUuidValue(int attribute, const std::optional<QUuid> &uuid)
{
    setValue(attribute, uuid ? QVariant(*uuid) : QVariant());
}

std::optional<QDateTime> ManagedObject::dateValue(int attribute) const
{
    const QVariant &v = value(attribute);
    // The stored form is read as milliseconds since the epoch.
    return v.isNull() ? std::nullopt : std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(v.toLongLong()));
}

void ManagedObject::setDateValue(int attribute, const std::optional<QDateTime> &date)
{
    setValue(attribute, date ? QVariant(*date) : QVariant());
}

std::optional<QUrl> ManagedObject::urlValue(int attribute) const
{
    const QVariant &v = value(attribute);
    if (v.isNull())
        return std::nullopt;
    // Strict parsing turns malformed text into an invalid URL, which is returned as absent.
    const QUrl url(v.toString(), QUrl::StrictMode);
    return url.isValid() ? std::optional<QUrl>(url) : std::nullopt;
}

void ManagedObject::setUrlValue(int attribute, const std::optional<QUrl> &url)
{
    setValue(attribute, url ? QVariant(*url) : QVariant());
}

qint16 ManagedObject::int16Value(int attribute) const
{
    // The stored int is narrowed to 16 bits by the cast.
    return qint16(value(attribute).toInt());
}

void ManagedObject::setInt16Value(int attribute, qint16 number)
{
    setValue(attribute, QVariant(int(number)));
}

bool ManagedObject::boolValue(int attribute) const
{
    return value(attribute).toBool();
}

void ManagedObject::setBoolValue(int attribute, bool flag)
{
    setValue(attribute, QVariant(flag));
}
