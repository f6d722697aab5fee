/*
 * Gives each AICompletionError kind its user-facing text, looked up in Qt's "Localizable"
 * translation context, and packs that text into the AlertError an alert takes.
 */
#include "ai/AICompletionError.h"

#include <QCoreApplication>

namespace {

QString translated(const QString &text)
{
    // The English text, as UTF-8, is the lookup key.
    return QCoreApplication::translate("Localizable", text.toUtf8().constData());
}

} // namespace

QString AICompletionError::localizedDescription() const
{
    switch (m_kind) {
    case Kind::requestError:
        // Looked up whole, so a text without a translation comes back as built.
        return translated(QStringLiteral("Request error during AI processing: ") + m_underlying);
    case Kind::decodingError:
        return translated(QStringLiteral("Decoding error during AI processing: ") + m_underlying);
    case Kind::noServersAvailableForModel:
        return translated(QStringLiteral("No servers available for the requested AI processing model."));
    case Kind::invalidServerURL:
        return translated(QStringLiteral("Invalid server URL for AI processing."));
    case Kind::invalidToken:
        return translated(QStringLiteral("Invalid token for AI processing."));
    case Kind::invalidResponse:
        return translated(QStringLiteral("Invalid response from the AI processing server."));
    case Kind::noResult:
        return translated(QStringLiteral("Failed to produce a valid result."));
    }
    // Reached only for a value outside the enumeration, since every listed kind returns above.
    return QString();
}

AlertError AICompletionError::alertError() const
{
    const QString text = localizedDescription();
    // The third field adds the type name, e.g. "AICompletionError: Invalid token for AI
    // processing."; an error with no underlying code reports 0.
    return AlertError{m_code.value_or(0), text, QStringLiteral("AICompletionError: ") + text};
}
