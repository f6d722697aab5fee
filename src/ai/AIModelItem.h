#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// One completion model. Equal when every field is; identified by `name`.
struct AIModelItem {
    QString name;
    std::optional<QString> model;
    std::optional<QString> providerType;
    std::optional<QString> providerName;
    std::optional<QStringList> features;
    std::optional<QStringList> languages;

    const QString &id() const { return name; }

    QJsonObject toJson() const;
    // "name" must be a text; the others may be absent or null, never of another type.
    static std::variant<AIModelItem, QString> fromJson(const QJsonObject &object);
    QString description() const;

    friend bool operator==(const AIModelItem &, const AIModelItem &) = default;
};

size_t qHash(const AIModelItem &item, size_t seed = 0) noexcept;
