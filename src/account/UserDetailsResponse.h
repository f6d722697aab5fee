#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The account's details from the user information. The token is never part of the stored form nor
// of the text form.
struct UserDetailsResponse {
    // Names of the stored form's members.
    struct CodingKeys {
        static constexpr QStringView email = u"email";
        static constexpr QStringView guid = u"guid";
        static constexpr QStringView requests = u"requests";
        static constexpr QStringView token = u"token";
    };

    QString email;
    std::optional<QString> guid;
    qint64 requests = 0;
    std::optional<QString> token;

    // From the "user" object of a user-information reply; logs the object (token privatized) and
    // a warning when it holds no details.
    static std::optional<UserDetailsResponse> fromDict(const QJsonObject &dict);

    // Stored form: {"email", "guid" (when set), "requests"}.
    QByteArray encoded() const;
    // Needs "email" text and a "requests" integer; reads "guid" and an old "token" when present.
    static std::optional<UserDetailsResponse> decoded(const QByteArray &json);

    // For log lines: every field, the e-mail and the token as "<privatized>".
    QString description() const;

    friend bool operator==(const UserDetailsResponse &, const UserDetailsResponse &) = default;
};

// The object as log text with the values of "token" and "email" (at any depth) shown as "<privatized>".
QString privatizedJsonText(const QJsonObject &object);
