#include "core/alerts/AlertError.h"

namespace {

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

AlertError AlertError::fromNetworkError(QNetworkReply::NetworkError error, const QString &description)
{
    const bool offline =
        error == QNetworkReply::TemporaryNetworkFailureError || error == QNetworkReply::NetworkSessionFailedError;
    return platform(QStringLiteral("QNetworkReply"), offline ? kNotConnectedToInternetCode : qint64(error),
                    description);
}
