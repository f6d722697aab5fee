/*
 * Uploads one problem report per call. uploadDataWithFiles checks the token and the URL,
 * serialises the upload data to JSON and writes the whole multipart body into a temporary file
 * through ReportRequestBody. It then POSTs that file with bearer authorisation. Early failures
 * call done synchronously before returning. The network path calls done from the reply's finished
 * handler, after the temporary file has been removed.
 */
#include "support/ReportUploader.h"

#include "core/LogManager.h"
#include "core/ODLLocalizedError.h"
#include "support/ReportRequestBody.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QUuid>

#include <memory>

namespace {
void log(LogLevel level, const QString &text)
{
    LogManager::shared().log(level, text);
}

// Formats the reply's address in hex, its URL and its HTTP status, with "none" when no status
// arrived, for example "{ Status Code: 404 }".
QString describe(QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return QStringLiteral("<HTTPResponse: %1> { URL: %2 } { Status Code: %3 }")
        .arg(QString::number(quintptr(&reply), 16), reply.url().toString(),
             status.isValid() ? QString::number(status.toInt()) : QStringLiteral("none"));
}
} // namespace

ReportUploader::ReportUploader(QObject *parent) : QObject(parent), m_network(new QNetworkAccessManager(this)) {}

void ReportUploader::uploadDataWithFiles(const UploadData &data, const QString &logsZipPath,
                                         const QString &configZipPath, const std::optional<QString> &token,
                                         const QUrl &backendBaseURL, std::function<void(Result)> done)
{
    const QByteArray boundary = ReportRequestBody::makeBoundary();
    // A missing or empty token ends with noToken before any file is created or request is made.
    if (!token || token->isEmpty()) {
        log(LogLevel::warning,
            QStringLiteral("uploadDataWithFiles() - ") + errorDescription(ODLLocalizedError::tokenUnavailableError));
        done({Outcome::noToken, std::nullopt});
        return;
    }
    QUrl url = backendBaseURL;
    // The endpoint is appended to the base path, so a base path of /api gives /api/users/report. A
    // URL without a scheme fails just below.
    url.setPath(url.path() + QStringLiteral("/users/report"));
    if (!url.isValid() || url.scheme().isEmpty()) {
        done({Outcome::failed, std::nullopt});
        return;
    }

    const QByteArray json = data.toJson();
    // What the user typed and the account's e-mail stay out of the log: the next report ships it.
    log(LogLevel::info, QStringLiteral("uploadDataWithFiles() - encoded JSON: <privatized>"));

    // Private (0600) and removed with its owner on every path.
    auto body = std::make_shared<QTemporaryFile>(QDir::tempPath() + u'/' +
                                                 QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                                                 QStringLiteral(".XXXXXX"));
    if (!body->open()) {
        done({Outcome::failed, std::nullopt});
        return;
    }
    if (const auto error = ReportRequestBody::write(*body, boundary, json, logsZipPath, configZipPath)) {
        log(LogLevel::debug, QStringLiteral("uploadDataWithFiles() - ") + *error);
        done({Outcome::failed, std::nullopt});
        return;
    }
    // The body is flushed and rewound so the network stack reads it from its first byte.
    if (!body->flush() || !body->seek(0)) {
        done({Outcome::failed, std::nullopt});
        return;
    }

    QNetworkRequest request(url);
    // The transfer is aborted after 60 seconds without progress. Such a reply carries no HTTP
    // status, so it ends as failed.
    request.setTransferTimeout(60000);
    request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    // Content-Length is taken from the finished file, which is why the whole body is written
    // before the request starts.
    request.setRawHeader("Content-Length", QByteArray::number(body->size()));
    QNetworkReply *reply = m_network->post(request, body.get());
    // Capturing body keeps the temporary file alive and open for the whole upload. It is closed
    // and removed here before done runs.
    connect(reply, &QNetworkReply::finished, this, [reply, body, done = std::move(done)]() mutable {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        Result result{Outcome::failed, std::nullopt};
        // A reply without an HTTP status, such as a network error or timeout, stays failed. Any
        // status other than 200, even another 2xx, is unexpectedResponse.
        if (status.isValid()) {
            const QString description = describe(*reply);
            if (status.toInt() == 200) {
                log(LogLevel::info, QStringLiteral("uploadDataWithFiles() - response: ") + description);
                result = {Outcome::accepted, description};
            } else {
                log(LogLevel::warning, QStringLiteral("uploadDataWithFiles() - unexpected response: ") + description);
                result = {Outcome::unexpectedResponse, description};
            }
        }
        body->close();
        body->remove();
        body.reset();
        done(result);
    });
}
