/*
 * Maps Qt network errors to URL-loading style UploadErrors. isTransportFailure tells transport
 * errors from HTTP-level ones by where they fall in QNetworkReply's numbering. fromReply checks
 * for an offline network first. It then turns a refusal after the request went out into a lost
 * connection before it picks the code.
 */
#include "transcription/TransportError.h"

#include "core/alerts/AlertError.h"

namespace TransportError {

bool isTransportFailure(QNetworkReply::NetworkError error)
{
    // Connection, TLS, timeout and proxy errors lie below ContentAccessDenied; content and
    // protocol errors lie at or above it.
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

UploadError fromReply(QNetworkReply::NetworkError error, bool cancelledByUser, bool networkAvailable, bool requestSent)
{
    const QString domain = QStringLiteral("NSURLErrorDomain");
    // Checked first, so a refused or timed-out request on a dead network reports offline, not a
    // faulty server.
    if (AlertError::isOfflineFailure(error, networkAvailable)) {
        const AlertError offline = AlertError::offline();
        return UploadError::other(domain, offline.code, offline.localizedDescription);
    }
    // A refusal after part of the body was sent becomes -1005 (lost) instead of -1004 (cannot
    // connect).
    if (requestSent && (error == QNetworkReply::ConnectionRefusedError || error == QNetworkReply::HostNotFoundError))
        error = QNetworkReply::RemoteHostClosedError;
    switch (error) {
    // Only a user cancel gives -999; any other cancellation is reported as the timeout -1001.
    case QNetworkReply::OperationCanceledError:
        if (cancelledByUser)
            return UploadError::other(domain, -999, QStringLiteral("The upload was cancelled."));
        // A transfer time-out ends the reply the same way.
        return UploadError::other(domain, -1001, QStringLiteral("The transcription server did not answer in time."));
    case QNetworkReply::TimeoutError:
        return UploadError::other(domain, -1001, QStringLiteral("The transcription server did not answer in time."));
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
        return UploadError::other(domain, -1004,
                                  QStringLiteral("The transcription server is offline (the connection was refused)."));
    case QNetworkReply::RemoteHostClosedError:
        return UploadError::other(domain, -1005,
                                  QStringLiteral("The connection to the transcription server was lost."));
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return UploadError::other(domain, -1200,
                                  QStringLiteral("A secure connection to the transcription server failed."));
    // Any other error gets code -1 with Qt's numeric error value in the text.
    default:
        return UploadError::other(domain, -1,
                                  QStringLiteral("The upload failed (network error %1).").arg(static_cast<int>(error)));
    }
}

} // namespace TransportError
