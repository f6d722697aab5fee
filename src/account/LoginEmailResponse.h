#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The backend's answer to a login request: the request's id and its message.
struct LoginEmailResponse {
    QString uuid;
    QString message;

    // None when "uuid" or "message" is missing or not text.
    static std::optional<LoginEmailResponse> fromJson(const QJsonObject &dict)
    {
        const QJsonValue uuid = dict.value(u"uuid");
        const QJsonValue message = dict.value(u"message");
        if (!uuid.isString() || !message.isString())
            return std::nullopt;
        return LoginEmailResponse{uuid.toString(), message.toString()};
    }
};
