/*
 * Turns lists, text-keyed maps and rectangles into compact JSON text and back, passing each
 * element or value through the matching JsonCodec specialisation. Encoders stop at the first
 * element that fails and return the text of an empty container, so a stored value is never partly
 * written. Decoders parse the whole text first and check its top-level shape before any element is
 * decoded.
 */
#pragma once

#include "core/JsonCodec.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>

#include <optional>

// The text forms of structured settings: lists as JSON arrays, dictionaries (text keys) as JSON
// objects, rectangles as [[x, y], [width, height]]. Decoding is all or nothing.
namespace SettingsEncoding {

// "[]" when any element cannot be encoded.
template <typename T> QString listRawValue(const QList<T> &list)
{
    QJsonArray array;
    for (const T &element : list) {
        const std::optional<QJsonValue> json = JsonCodec<T>::encode(element);
        if (!json)
            return QStringLiteral("[]");
        array.append(*json);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

template <typename T> std::optional<QList<T>> listFromRawValue(const QString &raw)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(raw.toUtf8(), &error);
    // Refuses malformed text and any top level that is an object or a scalar. An empty array "[]"
    // is accepted and yields an empty list, not nullopt.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<T> list;
    const QJsonArray array = document.array();
    list.reserve(array.size());
    for (const QJsonValue &json : array) {
        std::optional<T> element = JsonCodec<T>::decode(json);
        if (!element)
            return std::nullopt;
        list.append(std::move(*element));
    }
    return list;
}

// "{}" when any entry cannot be encoded.
template <typename T> QString dictionaryRawValue(const QMap<QString, T> &dictionary)
{
    QJsonObject object;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        const std::optional<QJsonValue> json = JsonCodec<T>::encode(it.value());
        if (!json)
            return QStringLiteral("{}");
        object.insert(it.key(), *json);
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

template <typename T> std::optional<QMap<QString, T>> dictionaryFromRawValue(const QString &raw)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(raw.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QMap<QString, T> dictionary;
    const QJsonObject object = document.object();
    // Decodes each value on its own. For example, {"a": 1, "b": "x"}, where JsonCodec<T> rejects
    // "x", discards the whole map rather than keeping "a".
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        std::optional<T> value = JsonCodec<T>::decode(it.value());
        if (!value)
            return std::nullopt;
        dictionary.insert(it.key(), std::move(*value));
    }
    return dictionary;
}

// Empty text when a number is not finite.
QString rectRawValue(const QRectF &rect);
std::optional<QRectF> rectFromRawValue(const QString &raw);

} // namespace SettingsEncoding
