/*
 * Chooses how each stored value type becomes JSON and back. Two concepts cover types with
 * toJson/fromJson and enumerations with text raw values. Explicit specialisations cover text,
 * booleans, doubles, ints and points. Every encode and decode returns an optional. A value that
 * cannot be represented, or JSON of the wrong kind, gives nullopt instead of a default value.
 */
#pragma once

#include "core/RawValue.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointF>
#include <QString>

#include <cmath>
#include <concepts>
#include <optional>
#include <type_traits>

// How one value is written into / read from JSON inside a stored setting. Specialised for the plain
// types; a type with `QJsonObject toJson() const` and `static std::optional<T> fromJson(const QJsonObject &)`
// and every enumeration with text raw values work without a specialisation.
template <typename T> struct JsonCodec;

// Matches a type whose toJson() converts to QJsonObject and whose static fromJson returns exactly
// std::optional<T>.
template <typename T>
concept JsonObjectCodable = requires(const T &value, const QJsonObject &object)
{
    {
        value.toJson()
        } -> std::convertible_to<QJsonObject>;
    {
        T::fromJson(object)
        } -> std::same_as<std::optional<T>>;
};

// Only enumerations whose RawValues table holds QStringView raw values match, so these are stored
// as their text.
template <typename T>
concept TextRawEnum = std::is_enum_v<T> && requires
{
    RawValues<T>::table;
} && std::is_same_v<RawValueDetail::Raw<T>, QStringView>;

template <JsonObjectCodable T> struct JsonCodec<T> {
    static std::optional<QJsonValue> encode(const T &value) { return QJsonValue(value.toJson()); }
    static std::optional<T> decode(const QJsonValue &json)
    {
        // A JSON value that is not an object fails before fromJson is called.
        if (!json.isObject())
            return std::nullopt;
        return T::fromJson(json.toObject());
    }
};

template <TextRawEnum T> struct JsonCodec<T> {
    static std::optional<QJsonValue> encode(const T &value) { return QJsonValue(rawValue(value)); }
    static std::optional<T> decode(const QJsonValue &json)
    {
        // A non-string fails here; a string is handed to fromRawValue for the table lookup.
        if (!json.isString())
            return std::nullopt;
        return fromRawValue<T>(json.toString());
    }
};

template <> struct JsonCodec<QString> {
    static std::optional<QJsonValue> encode(const QString &value) { return QJsonValue(value); }
    static std::optional<QString> decode(const QJsonValue &json)
    {
        if (!json.isString())
            return std::nullopt;
        return json.toString();
    }
};

template <> struct JsonCodec<bool> {
    static std::optional<QJsonValue> encode(bool value) { return QJsonValue(value); }
    static std::optional<bool> decode(const QJsonValue &json)
    {
        if (!json.isBool())
            return std::nullopt;
        return json.toBool();
    }
};

template <> struct JsonCodec<double> {
    static std::optional<QJsonValue> encode(double value)
    {
        // NaN and the infinities have no JSON number form, so encoding them fails instead of
        // writing a substitute.
        if (!std::isfinite(value))
            return std::nullopt;
        return QJsonValue(value);
    }
    static std::optional<double> decode(const QJsonValue &json)
    {
        if (!json.isDouble())
            return std::nullopt;
        return json.toDouble();
    }
};

template <> struct JsonCodec<int> {
    static std::optional<QJsonValue> encode(int value) { return QJsonValue(value); }
    static std::optional<int> decode(const QJsonValue &json)
    {
        if (!json.isDouble())
            return std::nullopt;
        const double d = json.toDouble();
        // Only whole numbers inside int's range decode: 3.0 gives 3, while 3.5 or 3e10 give
        // nullopt instead of being truncated or wrapped.
        if (d != std::floor(d) || d < double(INT_MIN) || d > double(INT_MAX))
            return std::nullopt;
        return int(d);
    }
};

// A point is the array [x, y].
template <> struct JsonCodec<QPointF> {
    static std::optional<QJsonValue> encode(const QPointF &point)
    {
        // Same finiteness rule as for double, applied to both coordinates.
        if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
            return std::nullopt;
        return QJsonValue(QJsonArray{point.x(), point.y()});
    }
    static std::optional<QPointF> decode(const QJsonValue &json)
    {
        const QJsonArray array = json.toArray();
        // [1, 2] decodes to (1, 2), while [1], [1, 2, 3] and ["1", 2] all fail.
        if (!json.isArray() || array.size() != 2 || !array.at(0).isDouble() || !array.at(1).isDouble())
            return std::nullopt;
        return QPointF(array.at(0).toDouble(), array.at(1).toDouble());
    }
};
