/*
 * Reads optional text and text-list members from a JSON object, collecting the first type error,
 * and writes such values back only when present.
 */
#include "ai/JsonMembers.h"

namespace JsonMembers {

namespace {

void setError(QString &error, const QString &text)
{
    // Only the first error is kept; later ones are dropped.
    if (error.isEmpty())
        error = text;
}

} // namespace

std::optional<QString> optionalText(const QJsonObject &object, const QString &key, QString &error)
{
    const QJsonValue value = object.value(key);
    // An absent member and a null member both give no value without an error.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString()) {
        setError(error, QStringLiteral("the member \"%1\" is not a text").arg(key));
        return std::nullopt;
    }
    return value.toString();
}

std::optional<QStringList> optionalTextList(const QJsonObject &object, const QString &key, QString &error)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isArray()) {
        setError(error, QStringLiteral("the member \"%1\" is not a list").arg(key));
        return std::nullopt;
    }
    QStringList list;
    for (const QJsonValue &entry : value.toArray()) {
        // One non-text entry fails the whole list. For example ["a", 1] gives no value rather than
        // ["a"].
        if (!entry.isString()) {
            setError(error, QStringLiteral("an entry of \"%1\" is not a text").arg(key));
            return std::nullopt;
        }
        list.append(entry.toString());
    }
    return list;
}

void insertIfPresent(QJsonObject &object, const QString &key, const std::optional<QString> &value)
{
    // A missing value leaves the key out instead of writing null.
    if (value)
        object.insert(key, *value);
}

void insertIfPresent(QJsonObject &object, const QString &key, const std::optional<QStringList> &value)
{
    if (value)
        object.insert(key, QJsonArray::fromStringList(*value));
}

} // namespace JsonMembers
