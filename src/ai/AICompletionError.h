#pragma once

#include "core/alerts/AlertError.h"

#include <QString>

#include <optional>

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
    // A request that failed in transport: the underlying error's code goes along (the offline one too).
    static AICompletionError requestError(const AlertError &underlying)
    {
        return AICompletionError(Kind::requestError, underlying.localizedDescription, underlying.code);
    }
    static AICompletionError decodingError(const QString &underlyingDescription)
    {
        return AICompletionError(Kind::decodingError, underlyingDescription);
    }
    static AICompletionError of(Kind kind) { return AICompletionError(kind, QString()); }

    Kind kind() const { return m_kind; }
    const QString &underlyingDescription() const { return m_underlying; }
    // The underlying platform error's code, when there is one.
    std::optional<qint64> code() const { return m_code; }

    // The text the user sees, through the localization table.
    QString localizedDescription() const;
    // As an alert takes it: the underlying error's code (0 without one) and the text.
    AlertError alertError() const;

    friend bool operator==(const AICompletionError &, const AICompletionError &) = default;

private:
    AICompletionError(Kind kind, QString underlying, std::optional<qint64> code = std::nullopt)
        : m_kind(kind), m_underlying(std::move(underlying)), m_code(code)
    {
    }

    Kind m_kind;
    QString m_underlying;
    std::optional<qint64> m_code;
};
