#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cmath>
#include <optional>

// Typed reads of reply members: a member of another type counts as missing.
namespace JsonMembers {

inline std::optional<QString> text(const QJsonObject &object, QStringView name)
{
    const QJsonValue value = object.value(name);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

inline std::optional<QJsonObject> object(const QJsonObject &object, QStringView name)
{
    const QJsonValue value = object.value(name);
    return value.isObject() ? std::optional<QJsonObject>(value.toObject()) : std::nullopt;
}

// An integral JSON number (2 yes, 2.5 and "2" no).
inline std::optional<qint64> integer(const QJsonObject &object, QStringView name)
{
    const QJsonValue value = object.value(name);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) > 9.007199254740992e15)
        return std::nullopt;
    return qint64(number);
}

} // namespace JsonMembers
