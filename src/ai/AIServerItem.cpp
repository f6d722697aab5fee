/*
 * Moves an AI server record to and from a JSON object and renders it for the log. toJson writes
 * each member through insertIfPresent, so an absent optional leaves its key out. fromJson reads
 * all four members against one shared error string before judging it. description prints each
 * absent member as nil.
 */
#include "ai/AIServerItem.h"

#include "ai/JsonMembers.h"

using namespace JsonMembers;

QJsonObject AIServerItem::toJson() const
{
    QJsonObject object;
    insertIfPresent(object, QStringLiteral("uuid"), uuid);
    insertIfPresent(object, QStringLiteral("name"), name);
    insertIfPresent(object, QStringLiteral("models"), models);
    insertIfPresent(object, QStringLiteral("url"), url);
    return object;
}

std::variant<AIServerItem, QString> AIServerItem::fromJson(const QJsonObject &object)
{
    QString error;
    AIServerItem item;
    item.uuid = optionalText(object, QStringLiteral("uuid"), error);
    item.name = optionalText(object, QStringLiteral("name"), error);
    item.models = optionalTextList(object, QStringLiteral("models"), error);
    item.url = optionalText(object, QStringLiteral("url"), error);
    // All four reads run first, and any text left in error by any one of them makes the whole
    // record the error.
    if (!error.isEmpty())
        return error;
    return item;
}

QString AIServerItem::description() const
{
    return QStringLiteral("AIServerItem(uuid: %1, name: %2, models: [%3], url: %4)")
        .arg(uuid.value_or(QStringLiteral("nil")), name.value_or(QStringLiteral("nil")),
             models ? models->join(QStringLiteral(", ")) : QStringLiteral("nil"), url.value_or(QStringLiteral("nil")));
}
