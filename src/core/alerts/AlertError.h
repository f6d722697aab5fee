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

    // A failed network request. Failures that mean the machine has no network get the
    // not-connected code; the rest keep Qt's error number.
    static AlertError fromNetworkError(QNetworkReply::NetworkError error, const QString &description);
};
