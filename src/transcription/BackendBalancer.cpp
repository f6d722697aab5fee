/*
 * Converts server records to and from JSON for two sources: the stored "balancers" text and the
 * backend's element array. Stored text is read all-or-nothing and written as compact JSON. Backend
 * elements are read leniently: incomplete objects are dropped and every kept record comes out
 * online.
 */
#include "transcription/BackendBalancer.h"

#include <QJsonDocument>

QJsonObject BackendBalancer::toJson() const
{
    return QJsonObject{{QStringLiteral("uuid"), uuid},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("url"), url},
                       {QStringLiteral("isOnline"), isOnline}};
}

std::optional<BackendBalancer> BackendBalancer::fromJson(const QJsonObject &object)
{
    const QJsonValue uuid = object.value(QStringLiteral("uuid"));
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue url = object.value(QStringLiteral("url"));
    if (!uuid.isString() || !name.isString() || !url.isString())
        return std::nullopt;
    const QJsonValue online = object.value(QStringLiteral("isOnline"));
    // Any "isOnline" that is not a bool (absent, null, a string) reads as true, so an unreadable
    // flag never marks a server offline.
    return BackendBalancer{uuid.toString(), name.toString(), url.toString(), online.isBool() ? online.toBool() : true};
}

namespace BackendBalancers {

BackendBalancerList fromStoredText(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // Text that is not a JSON array, including an empty or unparsable value, gives an empty list.
    if (!document.isArray())
        return {};
    BackendBalancerList list;
    for (const QJsonValue &value : document.array()) {
        std::optional<BackendBalancer> record =
            value.isObject() ? BackendBalancer::fromJson(value.toObject()) : std::nullopt;
        // One non-object element or one record lacking a string "uuid", "name" or "url" discards
        // everything read so far, so the result is never a partial list.
        if (!record)
            return {};
        list.append(std::make_shared<BackendBalancer>(std::move(*record)));
    }
    return list;
}

QString storedText(const BackendBalancerList &list)
{
    QJsonArray array;
    for (const BackendBalancerPtr &record : list)
        array.append(record->toJson());
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

BackendBalancerList fromBackendElements(const QJsonArray &elements)
{
    BackendBalancerList list;
    for (const QJsonValue &value : elements) {
        if (!value.isObject())
            continue;
        QJsonObject object = value.toObject();
        // Dropping "isOnline" before parsing makes fromJson default it to true, so a flag sent by
        // the backend can never bring a server in offline.
        object.remove(QStringLiteral("isOnline"));
        if (std::optional<BackendBalancer> record = BackendBalancer::fromJson(object))
            list.append(std::make_shared<BackendBalancer>(std::move(*record)));
    }
    return list;
}

} // namespace BackendBalancers
