/*
 * Builds a multipart/form-data body by streaming it into any QIODevice. write emits three parts in
 * a fixed order: the JSON data, then the logs archive, then the config archive. partHeader opens
 * each part, CRLFs separate them, and the closing boundary ends the body. Writing stops at the
 * first failed read or short write and returns its text; bytes already written stay in the device.
 */
#include "support/ReportRequestBody.h"

#include <QFile>
#include <QUuid>

namespace {
constexpr char kCrlf[] = "\r\n";

bool put(QIODevice &out, const QByteArray &bytes)
{
    // A short write counts as a failure, not only an error return.
    return out.write(bytes) == bytes.size();
}

std::optional<QString> copyFile(QIODevice &out, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read ") + path + QStringLiteral(": ") + file.errorString();
    while (!file.atEnd()) {
        // Reads 64 KiB at a time, so an archive is never loaded whole into memory.
        const QByteArray chunk = file.read(1 << 16);
        // An empty chunk without an error is passed on as nothing; the loop ends when atEnd
        // becomes true.
        if (chunk.isEmpty() && file.error() != QFileDevice::NoError)
            return QStringLiteral("cannot read ") + path + QStringLiteral(": ") + file.errorString();
        if (!put(out, chunk))
            return QStringLiteral("cannot write the request body: ") + out.errorString();
    }
    return std::nullopt;
}

// For boundary B and name "logs" this yields "--B", a Content-Disposition line with name and
// filename, a Content-Type line, and the blank line that ends the part's headers.
QByteArray partHeader(const QByteArray &boundary, const char *name, const char *filename, const char *type)
{
    return "--" + boundary + kCrlf + "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" + filename +
           "\"" + kCrlf + "Content-Type: " + type + kCrlf + kCrlf;
}
} // namespace

namespace ReportRequestBody {

QByteArray makeBoundary()
{
    return "Boundary-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
}

std::optional<QString> write(QIODevice &out, const QByteArray &boundary, const QByteArray &json,
                             const QString &logsZipPath, const QString &configZipPath)
{
    if (!put(out, partHeader(boundary, "data", "data.json", "application/json") + json + kCrlf))
        return QStringLiteral("cannot write the request body: ") + out.errorString();
    if (!put(out, partHeader(boundary, "logs", "logs.zip", "application/zip")))
        return QStringLiteral("cannot write the request body: ") + out.errorString();
    if (auto error = copyFile(out, logsZipPath))
        return error;
    // The leading CRLF ends the previous archive's bytes before the next delimiter line.
    if (!put(out, QByteArray(kCrlf) + partHeader(boundary, "config", "config.zip", "application/zip")))
        return QStringLiteral("cannot write the request body: ") + out.errorString();
    if (auto error = copyFile(out, configZipPath))
        return error;
    if (!put(out, QByteArray(kCrlf) + "--" + boundary + "--" + kCrlf))
        return QStringLiteral("cannot write the request body: ") + out.errorString();
    return std::nullopt;
}

} // namespace ReportRequestBody
