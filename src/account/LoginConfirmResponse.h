#pragma once

#include "account/JsonMembers.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// The backend's answer to a confirmed login (by code or by link).
struct LoginConfirmResponse {
    QString email;
    qint64 requests = 0;
    QString token;

    // None without a "user" object holding "email" text, "token" text or a "requests" integer.
    static std::optional<LoginConfirmResponse> fromJson(const QJsonObject &dict)
    {
        const auto user = JsonMembers::object(dict, u"user");
        const auto email = user ? JsonMembers::text(*user, u"email") : std::nullopt;
        const auto token = JsonMembers::text(dict, u"token");
        const auto requests = JsonMembers::integer(dict, u"requests");
        if (!email || !token || !requests)
            return std::nullopt;
        return LoginConfirmResponse{*email, *requests, *token};
    }
};
