#pragma once

#include "support/UploadData.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

// Sends one problem report: a multipart POST to the backend's "/users/report", its body written to
// a private temporary file first and uploaded from there; the file goes once the upload has ended.
class ReportUploader : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        accepted,           // HTTP 200
        noToken,            // not logged in: no request was made
        failed,             // no address, an unreadable archive, an unwritable body file or a failed transfer
        unexpectedResponse, // any other answer
    };
    struct Result {
        Outcome outcome;
        std::optional<QString> response; // a description of the answer, when there was one
    };

    explicit ReportUploader(QObject *parent = nullptr);

    void uploadDataWithFiles(const UploadData &data, const QString &logsZipPath, const QString &configZipPath,
                             const std::optional<QString> &token, const QUrl &backendBaseURL,
                             std::function<void(Result)> done);

private:
    QNetworkAccessManager *m_network;
};
