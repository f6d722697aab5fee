#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Two complete JSON texts carried as string members {"screens":"[…]","languages":"{…}"}.
struct ScreensAndLanguages {
    QString screens;
    QString languages;

    QByteArray toJson() const;
    static std::optional<ScreensAndLanguages> fromJson(const QByteArray &json);
};
