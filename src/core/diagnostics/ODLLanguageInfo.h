#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The languages of the system, the region and the application.
struct ODLLanguageInfo {
    QString system;
    QString region; // "??" when the locale has none
    QString app;

    // {"system":…,"region":…,"app":…}, keys in this order.
    QByteArray toJson() const;
    static std::optional<ODLLanguageInfo> fromJson(const QByteArray &json);

    friend bool operator==(const ODLLanguageInfo &, const ODLLanguageInfo &) = default;
};
