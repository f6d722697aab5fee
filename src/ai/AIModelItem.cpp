/*
 * JSON round trip, log text and hashing for AIModelItem. toJson always writes "name" and each
 * optional field only when it is set. fromJson requires a text "name" and reads the other fields
 * through the JsonMembers readers. Those readers report a wrong type through a shared error text,
 * which turns the whole result into that message. qHash folds every field in a fixed order,
 * matching the field-by-field equality.
 */
#include "ai/AIModelItem.h"

#include "ai/JsonMembers.h"

#include <QHashFunctions>

using namespace JsonMembers;

QJsonObject AIModelItem::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("name"), name);
    insertIfPresent(object, QStringLiteral("model"), model);
    insertIfPresent(object, QStringLiteral("providerType"), providerType);
    insertIfPresent(object, QStringLiteral("providerName"), providerName);
    insertIfPresent(object, QStringLiteral("features"), features);
    insertIfPresent(object, QStringLiteral("languages"), languages);
    return object;
}

std::variant<AIModelItem, QString> AIModelItem::fromJson(const QJsonObject &object)
{
    const QJsonValue name = object.value(QStringLiteral("name"));
    if (!name.isString())
        return QStringLiteral("the member \"name\" is missing or not a text");
    QString error;
    AIModelItem item;
    item.name = name.toString();
    // All five readers run even after one has failed; a non-empty error afterwards discards the
    // whole item.
    item.model = optionalText(object, QStringLiteral("model"), error);
    item.providerType = optionalText(object, QStringLiteral("providerType"), error);
    item.providerName = optionalText(object, QStringLiteral("providerName"), error);
    item.features = optionalTextList(object, QStringLiteral("features"), error);
    item.languages = optionalTextList(object, QStringLiteral("languages"), error);
    if (!error.isEmpty())
        return error;
    return item;
}

QString AIModelItem::description() const
{
    const QString none = QStringLiteral("nil");
    // An absent field shows as nil; the lists sit inside brackets, so an absent list reads "[nil]"
    // and an empty one "[]".
    return QStringLiteral("AIModelItem(name: %1, model: %2, providerType: %3, providerName: %4, features: [%5], "
                          "languages: [%6])")
        .arg(name, model.value_or(none), providerType.value_or(none), providerName.value_or(none),
             features ? features->join(QStringLiteral(", ")) : none,
             languages ? languages->join(QStringLiteral(", ")) : none);
}

namespace {

template <typename T> size_t hashOptional(const std::optional<T> &value, size_t seed)
{
    // A presence flag is mixed in, so an absent field and a present empty one feed different
    // inputs to the hash.
    return value ? qHashMulti(seed, true, *value) : qHash(false, seed);
}

} // namespace

size_t qHash(const AIModelItem &item, size_t seed) noexcept
{
    // Each field's hash seeds the next, so the result depends on field order as well as on values.
    size_t h = qHash(item.name, seed);
    h = hashOptional(item.model, h);
    h = hashOptional(item.providerType, h);
    h = hashOptional(item.providerName, h);
    h = hashOptional(item.features, h);
    h = hashOptional(item.languages, h);
    return h;
}
