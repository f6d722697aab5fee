#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

#include <optional>

// One language entry. Identity is the code alone: entries with the same code are equal and hash
// alike whatever their names hold.
struct LocalizedLanguage {
    QString code;
    QString fallbackName;
    QString localized;
    QString endonym;

    // "<localized> (<endonym>)"; empty when either part is empty.
    QString displayName() const
    {
        if (localized.isEmpty() || endonym.isEmpty())
            return QString();
        return localized + QStringLiteral(" (") + endonym + QLatin1Char(')');
    }

    friend bool operator==(const LocalizedLanguage &a, const LocalizedLanguage &b) { return a.code == b.code; }

    QJsonObject toJson() const;
    // Fails when any of the four members is missing or not a text.
    static std::optional<LocalizedLanguage> fromJson(const QJsonObject &object);
};

inline size_t qHash(const LocalizedLanguage &language, size_t seed = 0) noexcept
{
    return qHash(language.code, seed);
}

template <> struct std::hash<LocalizedLanguage> {
    size_t operator()(const LocalizedLanguage &language) const noexcept { return qHash(language.code); }
};
