/*
 * Converts values into the stored forms of AttributeType, then compares and filters them in
 * memory. matches first turns the predicate's value into stored form with stored, then orders the
 * row's value against it with compare.
 */
#include "core/store/AttributeValues.h"

#include <QDateTime>
#include <QUrl>
#include <QUuid>

namespace AttributeValues {

QVariant stored(AttributeType type, const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (type) {
    case AttributeType::uuid: {
        const QUuid uuid = value.typeId() == QMetaType::QUuid ? value.toUuid() : QUuid::fromString(value.toString());
        // Text that is not a UUID parses to a null QUuid and becomes absent, not an empty string.
        return uuid.isNull() ? QVariant() : QVariant(uuid.toString(QUuid::WithoutBraces).toUpper());
    }
    case AttributeType::int16:
        // Values outside the 16-bit range wrap: 40000 becomes -25536.
        return int(qint16(value.toInt()));
    case AttributeType::boolean:
        return value.toBool();
    case AttributeType::text:
        return value.toString();
    case AttributeType::date:
        if (value.typeId() == QMetaType::QDateTime) {
            const QDateTime date = value.toDateTime();
            return date.isValid() ? QVariant(date.toMSecsSinceEpoch()) : QVariant();
        }
        // Anything that is not a QDateTime is read as milliseconds, and a non-numeric string gives
        // 0.
        return value.toLongLong();
    case AttributeType::url: {
        const QUrl url = value.typeId() == QMetaType::QUrl ? value.toUrl() : QUrl(value.toString());
        return url.isValid() && !url.isEmpty() ? QVariant(url.toString(QUrl::FullyEncoded)) : QVariant();
    }
    }
    return value;
}

int compare(AttributeType type, const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    switch (type) {
    case AttributeType::uuid:
    case AttributeType::text:
    case AttributeType::url:
        // Case-sensitive UTF-16 order, so "B" sorts before "a".
        return QString::compare(a.toString(), b.toString());
    case AttributeType::int16:
    case AttributeType::boolean:
    case AttributeType::date: {
        // Booleans compare as 0 and 1, so false sorts before true.
        const qint64 x = a.toLongLong();
        const qint64 y = b.toLongLong();
        return int(x > y) - int(x < y);
    }
    }
    return 0;
}

bool matches(AttributeType type, const QVariant &value, const FetchPredicate &predicate)
{
    using Op = FetchPredicate::Operator;
    if (predicate.op == Op::isNull)
        return value.isNull();
    if (predicate.op == Op::isNotNull)
        return !value.isNull();
    const QVariant wanted = stored(type, predicate.value);
    // Even notEqual "x" is false for a row whose value is absent, and so is any comparison with a
    // predicate value that converts to absent, such as an unparsable uuid.
    if (value.isNull() || wanted.isNull())
        return false;
    const int order = compare(type, value, wanted);
    switch (predicate.op) {
    case Op::equal:
        return order == 0;
    case Op::notEqual:
        return order != 0;
    case Op::less:
        return order < 0;
    case Op::lessOrEqual:
        return order <= 0;
    case Op::greater:
        return order > 0;
    case Op::greaterOrEqual:
        return order >= 0;
    case Op::isNull:
    case Op::isNotNull:
        break;
    }
    return false;
}

} // namespace AttributeValues
