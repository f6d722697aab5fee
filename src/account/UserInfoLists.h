#pragma once

#include <QJsonArray>
#include <QJsonValue>

#include <optional>

// The lists of a user-information reply, each reduced to its complete elements (in order). None
// when the value is not an array of objects (then the list is left as it was).
namespace UserInfoLists {

std::optional<QJsonArray> aiModels(const QJsonValue &value);
std::optional<QJsonArray> aiServers(const QJsonValue &value);
std::optional<QJsonArray> balancers(const QJsonValue &value);

} // namespace UserInfoLists
