#pragma once

#include <QString>

// The failures of AI calls. The two kinds with a payload carry the underlying error's description.
class AICompletionError {
public:
    enum class Kind {
        requestError,
        decodingError,
        noServersAvailableForModel,
        invalidServerURL,
        invalidToken,
        invalidResponse,
        noResult,
    };

    static AICompletionError requestError(const QString &underlyingDescription)
    {
        return AICompletionError(Kind::requestError, underlyingDescription);
    }
    static AICompletionError decodingError(const QString &underlyingDescription)
    {
        return AICompletionError(Kind::decodingError, underlyingDescription);
    }
    static AICompletionError of(Kind kind) { return AICompletionError(kind, QString()); }

    Kind kind() const { return m_kind; }
    const QString &underlyingDescription() const { return m_underlying; }

    // The text the user sees, through the localization table.
    QString localizedDescription() const;

    friend bool operator==(const AICompletionError &, const AICompletionError &) = default;

private:
    AICompletionError(Kind kind, QString underlying) : m_kind(kind), m_underlying(std::move(underlying)) {}

    Kind m_kind;
    QString m_underlying;
};
