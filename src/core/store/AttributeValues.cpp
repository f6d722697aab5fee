#include "core/store/AttributeValues.h"

#include <QDateTime>
#include <QUrl>
#include <QUuid>

namespace AttributeValues {

QVariant normalized(AttributeType type, const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (type) {
    case AttributeType::uuid:
        return value.typeId() == QMetaType::QUuid ? value : QVariant(QUuid::fromString(value.toString()));
    case AttributeType::int16:
        return int(qint16(value.toInt()));
    case AttributeType::boolean:
        return value.toBool();
    case AttributeType::text:
        return value.toString();
    case AttributeType::date:
        return value.toDateTime();
    case AttributeType::url:
        return value.typeId() == QMetaType::QUrl ? value : QVariant(QUrl(value.toString()));
    }
    return value;
}

int compare(AttributeType type, const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    switch (type) {
    case AttributeType::uuid:
        return QString::compare(a.toUuid().toString(QUuid::WithoutBraces).toUpper(),
                                b.toUuid().toString(QUuid::WithoutBraces).toUpper());
    case AttributeType::int16:
    case AttributeType::boolean:
        return int(a.toInt() > b.toInt()) - int(a.toInt() < b.toInt());
    case AttributeType::text:
        return QString::compare(a.toString(), b.toString());
    case AttributeType::date: {
        const qint64 x = a.toDateTime().toMSecsSinceEpoch();
        const qint64 y = b.toDateTime().toMSecsSinceEpoch();
        return int(x > y) - int(x < y);
    }
    case AttributeType::url:
        return QString::compare(a.toUrl().toString(QUrl::FullyEncoded), b.toUrl().toString(QUrl::FullyEncoded));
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
    const QVariant wanted = normalized(type, predicate.value);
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
