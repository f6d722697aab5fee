/*
 * Builds UploadError values in three shapes: the application's fixed errors, a server's
 * error/message pair and free errors with their own text. debugDescription is kept apart from the
 * user text, so a server's message reaches the log only as its length.
 */
#include "transcription/UploadError.h"

UploadError UploadError::localized(ODLLocalizedError error)
{
    UploadError e;
    e.domain = QStringLiteral("ODLLocalizedError");
    e.code = static_cast<qint64>(error);
    e.localizedDescription = errorDescription(error);
    e.debugDescription = QStringLiteral("ODLLocalizedError(") + QString::number(e.code) + QLatin1Char(')');
    e.source = error;
    return e;
}

UploadError UploadError::server(const std::optional<QString> &error, const std::optional<QString> &message)
{
    // Code stays 0 for server errors; source keeps the pair so isServerError can compare the
    // identifier later.
    const ODLStringError stringError{error, message};
    UploadError e;
    e.domain = QStringLiteral("ODLStringError");
    e.localizedDescription = stringError.errorDescription();
    e.debugDescription = QStringLiteral("ODLStringError.errorMessageError(") + error.value_or(QStringLiteral("nil")) +
                         QStringLiteral(", <") + QString::number(message ? message->size() : 0) +
                         QStringLiteral(" characters>)");
    e.source = stringError;
    return e;
}

UploadError UploadError::other(const QString &domain, qint64 code, const QString &description)
{
    UploadError e;
    e.domain = domain;
    e.code = code;
    e.localizedDescription = description;
    // The description is repeated in the debug text, giving for example "HTTPStatus 502: "
    // followed by the text.
    e.debugDescription = domain + QLatin1Char(' ') + QString::number(code) + QStringLiteral(": ") + description;
    return e;
}

bool UploadError::isServerError(const QString &identifier) const
{
    // Only errors built by server() can match; localized and other errors give false whatever
    // their text.
    const auto *stringError = std::get_if<ODLStringError>(&source);
    return stringError && stringError->error == identifier;
}
