#pragma once

#include "core/ODLLocalizedError.h"
#include "core/ODLStringError.h"

#include <QString>

#include <variant>

// A failure of a transcription request as the caller receives it: one of the application's fixed
// errors, a server's "error"/"message", or a transport, parse or stream error with its own text.
// The debug text never holds an address, a token or user text.
struct UploadError {
    QString domain;
    qint64 code = 0;
    QString localizedDescription;
    QString debugDescription;
    std::variant<std::monostate, ODLLocalizedError, ODLStringError> source;

    static UploadError localized(ODLLocalizedError error);
    static UploadError server(const std::optional<QString> &error, const std::optional<QString> &message);
    static UploadError other(const QString &domain, qint64 code, const QString &description);

    bool isServerError(const QString &identifier) const;
};
