#pragma once

#include "core/ODLLocalizedError.h"
#include "core/ODLStringError.h"

#include <QString>

#include <variant>

// A failure the flow logs, writes to the history and hands to the error alert. It keeps the
// application's own error when there is one, so the alert sees the same value the Parts name; a
// transport failure brings its own code, text and diagnostic text.
struct DictationError {
    static constexpr qint64 kOfflineCode = -1009;

    qint64 code = 0;
    QString localizedDescription;
    QString debugDescription;
    std::variant<std::monostate, ODLLocalizedError, ODLStringError> source;

    static DictationError localized(ODLLocalizedError error);
    static DictationError message(const std::optional<QString> &error, const std::optional<QString> &message);
    static DictationError transport(qint64 code, const QString &description, const QString &debugDescription);
};
