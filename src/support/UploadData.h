#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct UploadDataLanguageInfo {
    QString system;
    QString region;
    QString app;
};

// The "data" part of a problem report: what the user typed, the account and the machine.
struct UploadData {
    QString text;
    QString phone;
    std::optional<QString> email; // "user": {} when logged out
    QString app;
    QString deviceId;
    QString os;
    UploadDataLanguageInfo languages;

    // With this machine's identifiers and language settings.
    static UploadData make(const QString &text, const QString &phone, const std::optional<QString> &email);

    // Compact JSON: text, phone, user, app, device_id, os, info.languages.
    QByteArray toJson() const;
};
