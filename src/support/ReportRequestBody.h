#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <optional>

// The multipart body of a problem report: "data" (data.json), "logs" (logs.zip), "config"
// (config.zip), each archive copied from its file in pieces.
namespace ReportRequestBody {
// "Boundary-" and a fresh upper-case UUID: 45 characters.
QByteArray makeBoundary();
// Writes the whole body to `out`; an error text when an archive cannot be read or `out` written.
std::optional<QString> write(QIODevice &out, const QByteArray &boundary, const QByteArray &json,
                             const QString &logsZipPath, const QString &configZipPath);
} // namespace ReportRequestBody
