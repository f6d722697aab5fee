#pragma once

#include "core/ODLLocalizedError.h"
#include "core/ODLStringError.h"

#include <QString>

#include <QtNetwork/QNetworkReply>

// What an error alert needs of any error: its code, the message shown to the user, and the full
// diagnostic text that is logged (and searched for "Unauthorized").
struct AlertError {
    // The platform's "not connected to the Internet" code: such errors are logged, never shown.
    static constexpr qint64 kNotConnectedToInternetCode = -1009;

    qint64 code = 0;
    QString localizedDescription;
    QString debugDescription;

    // The application's own errors: their code is their case's index (never negative).
    static AlertError from(ODLLocalizedError error);
    static AlertError from(const ODLStringError &error);

    // A platform error: "Error Domain=<domain> Code=<code> "<description>"".
    static AlertError platform(const QString &domain, qint64 code, const QString &description);

    // Whether a request failed because this machine is offline. Qt's own "network not accessible"
    // failures always are; a failure to reach the server is while the network's state says offline.
    // Online, "host not found" is a wrong server name and a refusal a server that is down.
    static bool isOfflineFailure(QNetworkReply::NetworkError error, bool networkAvailable);
    // What every kind of request ends with when the machine is offline: logged, never shown.
    static AlertError offline();
    // A failed network request: the offline error when it means the machine is offline, otherwise
    // Qt's error number with `description`.
    static AlertError fromNetworkError(QNetworkReply::NetworkError error, bool networkAvailable,
                                       const QString &description);
};
