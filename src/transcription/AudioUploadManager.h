#pragma once

#include "transcription/BackendBalancer.h"
#include "transcription/TranscriptionReply.h"
#include "transcription/UploadEnvironment.h"
#include "transcription/UploadError.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;
class UserDefaults;

// One recording to transcribe.
struct RecordingUpload {
    QString filePath;
    QUuid requestId;
    std::optional<QString> inputLanguageCode;
    QString languages;                      // the "languages" value, see inputLanguageCodes()
    std::optional<QJsonObject> aiFormField; // "prompt_id", "prompt_param", "text_lang", "app_lang"
    bool diarization = false;
};

struct RecordingCallbacks {
    // Once per "text" or "completion" event (or the single reply), or once with an error, or once
    // with nothing at all when there is no network. Never after a cancel.
    std::function<void(const std::optional<QVariantMap> &result, std::optional<qint64> statusCode,
                       const std::optional<UploadError> &error)>
        result;
    // Once, when the request is over (after its last result, or cancelled).
    std::function<void()> finished;
};

// Uploads recordings and files to the transcription servers and reads their replies, failing over
// between servers for recordings. Everything runs on the GUI thread; replies are read once whole,
// file transcriptions line by line. Bodies are streamed from the file.
class AudioUploadManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(double uploadProgress READ uploadProgress NOTIFY uploadProgressChanged)

public:
    using FileUploadCompletion = std::function<void(
        const std::optional<QString> &uuid, std::optional<qint64> statusCode, const std::optional<UploadError> &error)>;
    using FileTranscriptionCompletion = std::function<void(
        const std::optional<QString> &text, std::optional<qint64> statusCode, const std::optional<UploadError> &error)>;

    explicit AudioUploadManager(UploadEnvironment environment = {}, QObject *parent = nullptr);
    ~AudioUploadManager() override;

    QString inputLanguageCodes(const std::optional<QString> &code) const;
    QString joinedTranslationLanguageCodes() const;

    void uploadRecording(const RecordingUpload &upload, RecordingCallbacks callbacks);
    // Cancels the most recent recording upload in flight; its request ends without a result or a retry.
    // Every file upload (also one still waiting for a server) ends with the cancellation error, code -999.
    void cancelUpload();

    void uploadFile(const QString &filePath, const QString &fileName, const QString &fileHash, bool diarization,
                    FileUploadCompletion completion);
    void transcribeFile(const QString &fileUUID, const QString &fileHash, bool diarization,
                        std::function<void(const QString &progressText)> progress,
                        FileTranscriptionCompletion completion);
    // Ends every running file transcription with the cancellation error.
    void cancelFileTranscriptions();
    // The user's cancel, as every upload reports it (code -999).
    static UploadError cancellationError();

    double uploadProgress() const { return m_uploadProgress; }
    bool hasUploadTask() const { return !m_uploadTask.isNull(); }
    BackendBalancerPtr endpointForFileHash(const QString &fileHash) const
    {
        return m_endpointByFileHash.value(fileHash);
    }

    // Address checks, shared with the file operations: a token goes only to https, or to http on loopback.
    static bool mayCarryToken(const QUrl &url);
    // A file id from a server: letters, digits and "-" only.
    static bool isPlainIdentifier(const QString &text);

signals:
    void uploadProgressChanged(double progress);
    void uploadTaskChanged();

private:
    bool networkAvailable() const;
    struct Request;
    struct FileUpload;
    struct FileTranscription;

    BalancingManager &balancing() const;
    void attempt(const std::shared_ptr<Request> &request);
    bool hasUntriedServer(const Request &request) const;
    void send(const std::shared_ptr<Request> &request, const BackendBalancerPtr &endpoint);
    void handleReply(const std::shared_ptr<Request> &request, const BackendBalancerPtr &endpoint, QNetworkReply *reply);
    void evaluateAndHandleError(const std::shared_ptr<Request> &request, const BackendBalancerPtr &endpoint,
                                const TranscriptionReply::Failure &failure, std::optional<qint64> status);
    // False when the manager no longer exists after the caller's callback.
    bool deliver(const std::shared_ptr<Request> &request, const std::optional<QVariantMap> &result,
                 std::optional<qint64> status, const std::optional<UploadError> &error);
    void end(const std::shared_ptr<Request> &request);
    void history(HistoryManagerLogLevel level, const QString &message, const Request &request) const;

    void sendFile(const std::shared_ptr<FileUpload> &job, const BackendBalancerPtr &endpoint, const QString &filePath,
                  const QString &fileName, const QString &fileHash, bool diarization);
    void finishFileUpload(const std::shared_ptr<FileUpload> &job, const std::optional<QString> &uuid,
                          std::optional<qint64> status, const std::optional<UploadError> &error);
    void handleTranscriptionLines(const std::shared_ptr<FileTranscription> &job, bool atEnd);
    bool handleTranscriptionLine(const std::shared_ptr<FileTranscription> &job, const QByteArray &line);
    void finishTranscription(const std::shared_ptr<FileTranscription> &job, const std::optional<QString> &text,
                             std::optional<qint64> status, const std::optional<UploadError> &error);

    void setUploadTask(QNetworkReply *reply);
    void setUploadProgress(qint64 sent, qint64 total);
    QNetworkRequest authorizedRequest(const QUrl &url, int timeoutMs) const;
    void setEndpointForFileHash(const QString &fileHash, const BackendBalancerPtr &endpoint);

    UploadEnvironment m_environment;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_uploadTask;
    std::shared_ptr<Request> m_currentRequest;
    QList<std::shared_ptr<FileUpload>> m_fileUploads; // every file upload not yet ended
    QList<std::shared_ptr<FileTranscription>> m_transcriptions;
    QHash<QString, BackendBalancerPtr> m_endpointByFileHash;
    double m_uploadProgress = 0;
    double m_lastLoggedProgress = 0;
    int m_retries = 0;
};
