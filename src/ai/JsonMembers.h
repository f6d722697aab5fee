#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// Reading optional members of the AI records: absent or null gives no value; another type is an
// error, reported through `error` (the first one wins).
namespace JsonMembers {

std::optional<QString> optionalText(const QJsonObject &object, const QString &key, QString &error);
std::optional<QStringList> optionalTextList(const QJsonObject &object, const QString &key, QString &error);

void insertIfPresent(QJsonObject &object, const QString &key, const std::optional<QString> &value);
void insertIfPresent(QJsonObject &object, const QString &key, const std::optional<QStringList> &value);

} // namespace JsonMembers
