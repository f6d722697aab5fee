#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// One AI server as the user information lists it. Every member is optional; an absent member is
// written with no key.
struct AIServerItem {
    std::optional<QString> uuid;
    std::optional<QString> name;
    std::optional<QStringList> models;
    std::optional<QString> url;

    // Whether this server offers the model: one entry of `models` equals it exactly.
    bool serves(const QString &model) const { return models && models->contains(model); }

    QJsonObject toJson() const;
    // A member of the wrong JSON type is an error (its text describes which).
    static std::variant<AIServerItem, QString> fromJson(const QJsonObject &object);
    // Readable one-line form for the log (no secrets in it).
    QString description() const;

    friend bool operator==(const AIServerItem &, const AIServerItem &) = default;
};
