/*
 * Builds AlertError values, each holding a numeric code, a user-facing description and a
 * diagnostic text, from the app's error enums, from platform errors and from Qt network failures.
 * Network failures first pass through isOfflineFailure(). Connection-type failures become the
 * single offline error when the caller reports no network, and anything else becomes a platform
 * error in the QNetworkReply domain.
 */
#include "core/alerts/AlertError.h"

namespace {

// Gives the text of each case as spelled in the source, for the diagnostic
// "ODLLocalizedError.<case>". An out-of-range value reads as unknownError.
QString caseName(ODLLocalizedError error)
{
    switch (error) {
    case ODLLocalizedError::unknownError:
        return QStringLiteral("unknownError");
    case ODLLocalizedError::networkError:
        return QStringLiteral("networkError");
    case ODLLocalizedError::balancerError:
        return QStringLiteral("balancerError");
    case ODLLocalizedError::tokenUnavailableError:
        return QStringLiteral("tokenUnavailableError");
    case ODLLocalizedError::nothingToTranscribeError:
        return QStringLiteral("nothingToTranscribeError");
    case ODLLocalizedError::noVoiceDetectedWillRelaunchError:
        return QStringLiteral("noVoiceDetectedWillRelaunchError");
    case ODLLocalizedError::noMicrophonesFoundError:
        return QStringLiteral("noMicrophonesFoundError");
    case ODLLocalizedError::invalidUrlError:
        return QStringLiteral("invalidUrlError");
    case ODLLocalizedError::uploadFailedError:
        return QStringLiteral("uploadFailedError");
    case ODLLocalizedError::transcriptionFailedError:
        return QStringLiteral("transcriptionFailedError");
    case ODLLocalizedError::userCancelledRecordingError:
        return QStringLiteral("userCancelledRecordingError");
    case ODLLocalizedError::microphoneMutedError:
        return QStringLiteral("microphoneMutedError");
    case ODLLocalizedError::microphoneLowVolumeError:
        return QStringLiteral("microphoneLowVolumeError");
    }
    return QStringLiteral("unknownError");
}

QString quotedOrNil(const std::optional<QString> &text)
{
    // Quotes present text and writes nil for absent text. For example, error "x" with no message
    // gives (error: "x", message: nil).
    return text ? QStringLiteral("\"%1\"").arg(*text) : QStringLiteral("nil");
}

} // namespace

AlertError AlertError::from(ODLLocalizedError error)
{
    return AlertError{static_cast<qint64>(error), errorDescription(error),
                      QStringLiteral("ODLLocalizedError.") + caseName(error)};
}

AlertError AlertError::from(const ODLStringError &error)
{
    // One case (errorMessageError), index 0; both texts belong to the diagnostic text.
    return AlertError{0, error.errorDescription(),
                      QStringLiteral("ODLStringError.errorMessageError(error: %1, message: %2)")
                          .arg(quotedOrNil(error.error), quotedOrNil(error.message))};
}

AlertError AlertError::platform(const QString &domain, qint64 code, const QString &description)
{
    return AlertError{code, description,
                      QStringLiteral("Error Domain=%1 Code=%2 \"%3\"").arg(domain).arg(code).arg(description)};
}

bool AlertError::isOfflineFailure(QNetworkReply::NetworkError error, bool networkAvailable)
{
    switch (error) {
    // These three count as offline whatever networkAvailable says.
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return true;
    // The ways a request meets a network that is not there.
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError:
        // These can also come from a working network with an unreachable server, so they count as
        // offline only when the caller says no network is available.
        return !networkAvailable;
    default:
        // Every other error, HTTP and content errors included, is never treated as offline.
        return false;
    }
}

AlertError AlertError::offline()
{
    return platform(QStringLiteral("NSURLErrorDomain"), kNotConnectedToInternetCode,
                    QStringLiteral("The Internet connection appears to be offline."));
}

AlertError AlertError::fromNetworkError(QNetworkReply::NetworkError error, bool networkAvailable,
                                        const QString &description)
{
    // For example, TimeoutError with networkAvailable false becomes the offline error. With true,
    // it stays a QNetworkReply error carrying its own code and description.
    if (isOfflineFailure(error, networkAvailable))
        return offline();
    return platform(QStringLiteral("QNetworkReply"), qint64(error), description);
}
