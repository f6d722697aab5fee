#pragma once

#include "core/alerts/AlertError.h"

#include <QJsonObject>
#include <QUrl>

#include <optional>

// The HTTP answer to an account request, as far as the log and the callers need it.
struct HttpResponse {
    int statusCode = 0;
    QUrl url;

    bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }
    // "<status> <address without its query>": the query may hold the user's e-mail address.
    QString description() const
    {
        return QStringLiteral("<HTTPResponse: %1 %2>")
            .arg(statusCode)
            .arg(url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment));
    }
};

// What one account request ends with: the reply body when it is a JSON object, the HTTP answer when
// there was one, and the transport error when the request failed.
struct AccountReply {
    std::optional<QJsonObject> json;
    std::optional<HttpResponse> response;
    std::optional<AlertError> error;
};

inline QString describe(const std::optional<HttpResponse> &response)
{
    return response ? response->description() : QStringLiteral("nil");
}
