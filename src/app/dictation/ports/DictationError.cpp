/*
 * Builds a DictationError in one of three ways: from the application's localized error, from an
 * optional error and message pair, or from a transport failure's own code and texts. The first two
 * keep the original error in `source`, while a transport error leaves it empty.
 */
#include "app/dictation/ports/DictationError.h"

namespace {
QString optionalDebug(const std::optional<QString> &text)
{
    // Writes a present text wrapped as Optional("…") and an absent one as nil, so the debug text
    // shows both parts either way.
    return text ? QStringLiteral("Optional(\"") + *text + QStringLiteral("\")") : QStringLiteral("nil");
}
} // namespace

DictationError DictationError::localized(ODLLocalizedError error)
{
    DictationError e;
    e.code = static_cast<qint64>(error);
    e.localizedDescription = errorDescription(error);
    e.debugDescription = QStringLiteral("ODLLocalizedError(") + QString::number(e.code) + QStringLiteral(")");
    e.source = error;
    return e;
}

DictationError DictationError::message(const std::optional<QString> &error, const std::optional<QString> &message)
{
    const ODLStringError stringError{error, message};
    DictationError e;
    e.code = 0;
    e.localizedDescription = stringError.errorDescription();
    e.debugDescription = QStringLiteral("ODLStringError.errorMessageError(") + optionalDebug(error) +
                         QStringLiteral(", ") + optionalDebug(message) + QStringLiteral(")");
    e.source = stringError;
    return e;
}

DictationError DictationError::transport(qint64 code, const QString &description, const QString &debugDescription)
{
    DictationError e;
    e.code = code;
    e.localizedDescription = description;
    e.debugDescription = debugDescription;
    return e;
}
