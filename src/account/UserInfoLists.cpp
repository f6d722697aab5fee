/*
 * Checks the three lists of a user-information reply before they reach their targets. filtered
 * first requires the value to be an array made wholly of objects, otherwise rejecting the whole
 * list. It then lets a per-list rule keep, trim or drop each object, preserving order. Models need
 * text "name" and "model" plus a text-array "languages"; servers and balancers need text "uuid",
 * "name" and "url". A server's url must also pass the https-or-local check, and each server left
 * out for its address is logged.
 */
#include "account/UserInfoLists.h"

#include "core/AppConstants.h"
#include "core/LogManager.h"

#include <QJsonObject>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <initializer_list>

namespace {

bool isTextArray(const QJsonValue &value)
{
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    // An empty array passes, since all_of over no elements is true, so "languages": [] is
    // accepted.
    return std::all_of(array.begin(), array.end(), [](const QJsonValue &element) { return element.isString(); });
}

bool hasTexts(const QJsonObject &object, std::initializer_list<const char *> names)
{
    // A missing member or a JSON null is not a string, so either fails the check.
    return std::all_of(names.begin(), names.end(),
                       [&](const char *name) { return object.value(QLatin1String(name)).isString(); });
}

// A server receives the account token: only an https address, or http on this machine.
bool hasSafeUrl(const QJsonObject &object, const char *list)
{
    const QString url = object.value(u"url").toString();
    // The url is known to be text here because the required-text check runs first and
    // short-circuits.
    if (AppConstants::isSecureOrLoopback(QUrl(url, QUrl::StrictMode)))
        return true;
    LogManager::shared().log(LogLevel::warning,
                             QStringLiteral("LoginResourceService.refreshUserInfo() - leaving out a server of '%1' "
                                            "whose address is neither https nor local: %2")
                                 .arg(QLatin1String(list), url));
    return false;
}

// The array's objects that `complete` keeps (possibly trimmed); none when it is not an array of objects.
std::optional<QJsonArray> filtered(const QJsonValue &value,
                                   const std::function<std::optional<QJsonObject>(const QJsonObject &)> &complete)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    QJsonArray result;
    // The whole array is checked before any rule runs, so a list like [{...}, 3] is rejected
    // without logging warnings about its servers.
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return std::nullopt;
    }
    for (const QJsonValue &element : array) {
        if (auto kept = complete(element.toObject()))
            result.append(*kept);
    }
    // An array of objects where none is complete gives an empty array, not none.
    return result;
}

} // namespace

namespace UserInfoLists {

std::optional<QJsonArray> aiModels(const QJsonValue &value)
{
    return filtered(value, [](const QJsonObject &model) -> std::optional<QJsonObject> {
        if (!hasTexts(model, {"name", "model"}) || !isTextArray(model.value(u"languages")))
            return std::nullopt;
        // Optional members of another type count as missing.
        QJsonObject kept = model;
        // E.g. "providerType": 5 is removed and the model kept, whereas "name": 5 drops the model.
        for (const char *name : {"providerType", "providerName"}) {
            if (kept.contains(QLatin1String(name)) && !kept.value(QLatin1String(name)).isString())
                kept.remove(QLatin1String(name));
        }
        if (kept.contains(u"features") && !isTextArray(kept.value(u"features")))
            kept.remove(u"features");
        return kept;
    });
}

std::optional<QJsonArray> aiServers(const QJsonValue &value)
{
    return filtered(value, [](const QJsonObject &server) -> std::optional<QJsonObject> {
        // The address check runs last, so only servers complete in every other way log a warning.
        if (!hasTexts(server, {"uuid", "name", "url"}) || !isTextArray(server.value(u"models")) ||
            !hasSafeUrl(server, "ai.servers"))
            return std::nullopt;
        return server;
    });
}

std::optional<QJsonArray> balancers(const QJsonValue &value)
{
    return filtered(value, [](const QJsonObject &balancer) -> std::optional<QJsonObject> {
        if (!hasTexts(balancer, {"uuid", "name", "url"}) || !hasSafeUrl(balancer, "balancers"))
            return std::nullopt;
        return balancer;
    });
}

} // namespace UserInfoLists
