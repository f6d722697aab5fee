/*
 * Sends audio to transcription servers chosen by the balancing manager, in two flows. For a
 * recording, attempt() asks for a server this request has not tried, send() posts a multipart
 * body, handleReply() parses the reply and delivers its results, and evaluateAndHandleError()
 * decides whether to stop, retry on another server or give up; end() closes each request once. For
 * a file, uploadFile() posts the raw bytes and remembers the server per file hash, and
 * transcribeFile() later reads that server's line-by-line JSON stream until a text or error line.
 * Every request carries a bearer token and goes only over https or to a loopback host;
 * cancelUpload() and cancelFileTranscriptions() end the work in flight.
 */
#include "transcription/AudioUploadManager.h"

#include "core/AppConstants.h"
#include "core/LocalizedLanguage.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "core/system/NetworkHelpers.h"
#include "transcription/BalancingManager.h"
#include "transcription/MultipartBody.h"
#include "transcription/TransportError.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>

#include <cmath>

namespace {

void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}

// The query's "true"/"false".
QString queryBool(bool value)
{
    // A bool QVariant converts to "true" or "false".
    return QVariant(value).toString();
}

std::optional<qint64> statusOf(QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No HTTP status (e.g. the connection never got a response) gives nullopt rather than 0.
    return status.isValid() ? std::optional<qint64>(status.toInt()) : std::nullopt;
}

QString mimeTypeOf(QNetworkReply *reply)
{
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    // Drops parameters and case: "Text/Event-Stream; charset=utf-8" becomes "text/event-stream".
    return type.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
}

QString endpointText(const BackendBalancer &endpoint)
{
    return endpoint.name + QStringLiteral(": ") + endpoint.url + QStringLiteral(" (") + endpoint.uuid +
           QLatin1Char(')');
}

std::optional<QString> textMember(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // Values that are not strings, such as numbers or null, read as absent.
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// "name=value" pairs, percent-encoded; an empty value keeps its "=" (the servers require it).
QString queryString(const QList<std::pair<QString, QString>> &items)
{
    QStringList pairs;
    for (const auto &[name, value] : items)
        pairs.append(QString::fromUtf8(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value)));
    return pairs.join(QLatin1Char('&'));
}

UploadError insecureServerError()
{
    return UploadError::other(QStringLiteral("NSURLErrorDomain"), -1022,
                              QStringLiteral("The transcription server does not use a secure connection."));
}

// The server's base address with one more path segment set (already percent-encoded), no query.
QUrl fileEndpointUrl(const BackendBalancer &endpoint, const QByteArray &encodedSegment)
{
    // StrictMode rejects malformed addresses instead of repairing them; an address without a host
    // also yields an empty URL.
    const QUrl base(endpoint.url, QUrl::StrictMode);
    if (!base.isValid() || base.host().isEmpty())
        return {};
    return QUrl::fromEncoded(base.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment) +
                                 QByteArrayLiteral("/transcribe/file/") + encodedSegment,
                             QUrl::StrictMode);
}

} // namespace

// One recording upload; held by shared_ptr so the timer, balancer callbacks and reply handlers all
// see the same cancel and end state, even after a newer request becomes current.
struct AudioUploadManager::Request {
    RecordingUpload upload;
    RecordingCallbacks callbacks;
    // Uuids of the servers this request has tried, so none is asked twice.
    QSet<QString> triedServers;
    // The latest server failure, used for the final error once no untried server is left.
    std::optional<TranscriptionReply::Failure> lastFailure;
    std::optional<qint64> lastStatus;
    QPointer<QNetworkReply> reply;
    bool requestSent = false; // part of the current attempt's request went out
    // Set once a result reached the caller; a failure after that ends the request without a retry.
    bool deliveredResult = false;
    // Set by cancelUpload(); the request still ends only through end(), which sets ended.
    bool cancelled = false;
    bool ended = false;
};

// One raw file upload; done keeps the completion from running twice when a cancel and the reply's
// finish both arrive.
struct AudioUploadManager::FileUpload {
    FileUploadCompletion completion;
    QPointer<QNetworkReply> reply;
    bool requestSent = false;
    bool cancelled = false;
    bool done = false;
};

// One transcription stream; pending holds the bytes after the last newline read so far.
struct AudioUploadManager::FileTranscription {
    QPointer<QNetworkReply> reply;
    std::function<void(const QString &)> progress;
    FileTranscriptionCompletion completion;
    QByteArray pending;
    // Counts every line, empty ones included, for the log.
    int lineNumber = 0;
    bool requestSent = false; // the request went out: a refused retry after it is a lost server
    bool done = false;
};

AudioUploadManager::AudioUploadManager(UploadEnvironment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment))
{
}

AudioUploadManager::~AudioUploadManager()
{
    // Replies are children of the network manager; nothing may call back into a dead manager.
    for (QNetworkReply *reply : m_network.findChildren<QNetworkReply *>())
        reply->disconnect(this);
}

BalancingManager &AudioUploadManager::balancing() const
{
    // An injected balancing manager when given, otherwise the shared one.
    return m_environment.balancing ? *m_environment.balancing : BalancingManager::shared();
}

QString AudioUploadManager::joinedTranslationLanguageCodes() const
{
    QStringList codes;
    for (const LocalizedLanguage &language :
         UserDefaults::standard().list<LocalizedLanguage>(QStringLiteral("localizedTranslationLanguages")))
        codes.append(language.code);
    return codes.join(QLatin1Char(','));
}

QString AudioUploadManager::inputLanguageCodes(const std::optional<QString> &code) const
{
    // Any explicit code wins, even an empty one; only nullopt falls back to the stored list.
    if (code) {
        log(LogLevel::info, QStringLiteral("inputLanguageCodes{} - using explicit inputLanguageCode=") + *code);
        return *code;
    }
    const QString joined = joinedTranslationLanguageCodes();
    log(LogLevel::info,
        QStringLiteral("inputLanguageCodes{} - no explicit inputLanguageCode, falling back to languages=") + joined);
    return joined;
}

bool AudioUploadManager::mayCarryToken(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https"))
        return true;
    if (scheme != QStringLiteral("http"))
        return false;
    const QString host = url.host().toLower();
    // A host name such as "example.com" parses to a null address, which is not loopback.
    return host == QStringLiteral("localhost") || QHostAddress(host).isLoopback();
}

bool AudioUploadManager::isPlainIdentifier(const QString &text)
{
    // Whole string, 1 to 128 ASCII letters, digits or hyphens: a UUID text passes, "../x" or an
    // empty string do not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9-]{1,128}$"));
    return pattern.match(text).hasMatch();
}

QNetworkRequest AudioUploadManager::authorizedRequest(const QUrl &url, int timeoutMs) const
{
    QNetworkRequest request(url);
    // The transfer aborts when no data moves for timeoutMs.
    request.setTransferTimeout(timeoutMs);
    // Without a token function or token, the header still goes out as "Bearer " with nothing after
    // it.
    const QString token = m_environment.token ? m_environment.token().value_or(QString()) : QString();
    request.setRawHeader("Authorization", QByteArrayLiteral("Bearer ") + token.toUtf8());
    return request;
}

// MARK: - Recording upload

void AudioUploadManager::uploadRecording(const RecordingUpload &upload, RecordingCallbacks callbacks)
{
    // Owned by shared_ptr so callbacks keep it alive after m_currentRequest moves on to a newer
    // upload.
    auto request = std::make_shared<Request>();
    request->upload = upload;
    request->callbacks = std::move(callbacks);
    // Only the newest recording is current, and cancelUpload() marks only that one.
    m_currentRequest = request;
    // The attempt starts from the event loop, so no callback runs inside this call.
    QPointer<AudioUploadManager> self(this);
    // If the manager is gone before the timer fires, the QPointer stops the attempt.
    QTimer::singleShot(0, this, [self, request] {
        if (self)
            self->attempt(request);
    });
}

void AudioUploadManager::attempt(const std::shared_ptr<Request> &request)
{
    // An ended request ignores any later attempt, e.g. a retry queued before its end.
    if (request->ended)
        return;
    if (request->cancelled) {
        end(request);
        return;
    }
    m_retries = 0;
    const RecordingUpload &upload = request->upload;
    // Checked before asking the balancer: without network the request ends at once, the reason
    // going to the log and history while the callback gets neither result nor error.
    if (!networkAvailable()) {
        const QString text = errorDescription(ODLLocalizedError::networkError);
        history(HistoryManagerLogLevel::error, text, *request);
        log(LogLevel::error, QStringLiteral("AudioUploadManager.uploadRecording() - requestID: ") +
                                 upload.requestId.toString(QUuid::WithoutBraces).toUpper() +
                                 QStringLiteral(" - error: ") + text);
        if (deliver(request, std::nullopt, std::nullopt, std::nullopt))
            end(request);
        return;
    }
    QPointer<AudioUploadManager> self(this);
    // The callback may run later, so manager, end and cancel state are checked again inside it.
    balancing().getUntriedEndpoint(request->triedServers, [self, request](BackendBalancerPtr endpoint) {
        if (!self || request->ended)
            return;
        if (request->cancelled) {
            self->end(request);
            return;
        }
        // Running out after failures ends with the last server's error; an empty balancer with no
        // failure yet is the balancerError case below.
        if (!endpoint && request->lastFailure) {
            // Servers that failed earlier in this request are not asked again: it ends with their error.
            log(LogLevel::error, QStringLiteral("AudioUploadManager.uploadRecording() - requestID: ") +
                                     request->upload.requestId.toString(QUuid::WithoutBraces).toUpper() +
                                     QStringLiteral(" - no untried server left, giving up"));
            if (self->deliver(request, std::nullopt, request->lastStatus,
                              TranscriptionReply::finalErrorOf(*request->lastFailure)))
                self->end(request);
            return;
        }
        if (!endpoint) {
            const QString text = errorDescription(ODLLocalizedError::balancerError);
            log(LogLevel::error, QStringLiteral("AudioUploadManager.uploadRecording() - requestID: ") +
                                     request->upload.requestId.toString(QUuid::WithoutBraces).toUpper() +
                                     QStringLiteral(" - error: ") + text);
            self->history(HistoryManagerLogLevel::error, text, *request);
            if (self->deliver(request, std::nullopt, std::nullopt,
                              UploadError::localized(ODLLocalizedError::balancerError)))
                self->end(request);
            return;
        }
        // Recorded before sending, so any retry of this request skips this server.
        request->triedServers.insert(endpoint->uuid);
        self->send(request, endpoint);
    });
}

bool AudioUploadManager::networkAvailable() const
{
    // Without a probe the network counts as available.
    return !m_environment.internetAvailable || m_environment.internetAvailable();
}

bool AudioUploadManager::hasUntriedServer(const Request &request) const
{
    // Only online servers count: a server this request marked offline and one it already tried
    // both leave no reason to retry.
    for (const BackendBalancerPtr &record : balancing().balancers()) {
        if (record->isOnline && !request.triedServers.contains(record->uuid))
            return true;
    }
    return false;
}

void AudioUploadManager::send(const std::shared_ptr<Request> &request, const BackendBalancerPtr &endpoint)
{
    const RecordingUpload &upload = request->upload;
    log(LogLevel::info, QStringLiteral("AudioUploadManager.uploadRecording() - endpoint: ") + endpointText(*endpoint));
    log(LogLevel::info, QStringLiteral("AudioUploadManager.uploadRecording() - app: ") +
                            AppConstants::apiAppIdentifier() + QStringLiteral(", inputLanguageCodes: ") +
                            upload.languages + QStringLiteral(", os: ") + AppConstants::osVersionString());

    // The server's address is parsed strictly; its path and query are replaced below.
    QUrl url(endpoint->url, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        log(LogLevel::error, QStringLiteral("AudioUploadManager.uploadRecording() - error: failed to generate URL"));
        if (deliver(request, std::nullopt, std::nullopt, UploadError::localized(ODLLocalizedError::invalidUrlError)))
            end(request);
        return;
    }
    // An insecure server counts as this server's failure, so evaluateAndHandleError() may move on
    // to another, unlike the file flows, which stop.
    if (!mayCarryToken(url)) {
        TranscriptionReply::Failure failure;
        failure.error = insecureServerError();
        evaluateAndHandleError(request, endpoint, failure, std::nullopt);
        return;
    }
    // A latency probe whose result is thrown away.
    if (m_environment.measureLatency)
        AppHelpers::testLatency(
            endpoint->url, [](double) {}, &m_network);

    url.setPath(QStringLiteral("/transcribe"));
    url.setFragment(QString());
    // Replaces any query the stored address had.
    url.setQuery(queryString({
                     {QStringLiteral("app"), AppConstants::apiAppIdentifier()},
                     {QStringLiteral("languages"), upload.languages},
                     {QStringLiteral("os"), AppConstants::osVersionString()},
                     {QStringLiteral("diarization"), queryBool(upload.diarization)},
                 }),
                 QUrl::StrictMode);
    log(LogLevel::info,
        QStringLiteral("AudioUploadManager.uploadRecording() - successfully generated URL: ") + url.toString());

    // A fresh random boundary for every attempt, upper-cased.
    const QString boundary = QStringLiteral("Boundary-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // Streams the recording, plus the AI form field when there is one.
    auto body = std::make_unique<MultipartBody>(upload.filePath, boundary, upload.aiFormField);
    if (upload.aiFormField)
        log(LogLevel::info, QStringLiteral("AudioUploadManager.uploadRecording().aiFormField: ") +
                                QString::fromUtf8(QJsonDocument(*upload.aiFormField).toJson(QJsonDocument::Compact)));
    else
        log(LogLevel::info, QStringLiteral("AudioUploadManager.uploadRecording().aiFormField: nil, will proceed "
                                           "with file-only upload"));
    // E.g. a missing recording ends the request at once, without trying another server.
    if (!body->open(QIODevice::ReadOnly)) {
        log(LogLevel::error, QStringLiteral("AudioUploadManager.uploadRecording() - prepare data failed with error: ") +
                                 body->errorString());
        if (deliver(request, std::nullopt, std::nullopt,
                    UploadError::other(QStringLiteral("NSCocoaErrorDomain"), 260,
                                       QStringLiteral("The recording could not be read."))))
            end(request);
        return;
    }

    QNetworkRequest networkRequest = authorizedRequest(url, m_environment.recordingTimeoutMs);
    networkRequest.setRawHeader("Accept-Language", AppConstants::acceptLanguage().toUtf8());
    networkRequest.setRawHeader("Content-Type",
                                QByteArrayLiteral("multipart/form-data; boundary=----") + boundary.toUtf8());
    // The length comes from the body, so the upload is not sent in chunks.
    networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
    QNetworkReply *reply = m_network.post(networkRequest, body.get());
    // The body is read during the upload, so it must live as long as the reply; it is now deleted
    // with the reply.
    body.release()->setParent(reply);
    request->reply = reply;
    // Reset for this attempt: nothing of it has gone out yet.
    request->requestSent = false;
    setUploadTask(reply);
    connect(reply, &QNetworkReply::uploadProgress, this, &AudioUploadManager::setUploadProgress);
    connect(reply, &QNetworkReply::uploadProgress, this,
            [request](qint64 sent, qint64) { request->requestSent = request->requestSent || sent > 0; });
    connect(reply, &QNetworkReply::finished, this,
            [this, request, endpoint, reply] { handleReply(request, endpoint, reply); });
}

void AudioUploadManager::handleReply(const std::shared_ptr<Request> &request, const BackendBalancerPtr &endpoint,
                                     QNetworkReply *reply)
{
    // Deleted only after control returns to the event loop, so the reply can still be read below.
    reply->deleteLater();
    // Cleared only if the task is still this reply; a newer upload keeps its own.
    if (m_uploadTask == reply)
        setUploadTask(nullptr);
    // cancelUpload() marks the request before aborting, so the aborted reply lands here and not
    // among the failures.
    if (request->cancelled) {
        log(LogLevel::info, QStringLiteral("AudioUploadManager.evaluateAndHandleError() - upload was cancelled "
                                           "(NSURLErrorCancelled), will not retry, will not show error"));
        end(request);
        return;
    }
    const std::optional<qint64> status = statusOf(reply);
    // Kept for the final error should the servers run out later.
    request->lastStatus = status;
    const QNetworkReply::NetworkError networkError = reply->error();
    if (TransportError::isTransportFailure(networkError)) {
        const UploadError error =
            TransportError::fromReply(networkError, false, networkAvailable(), request->requestSent);
        log(LogLevel::error, QStringLiteral("AudioUploadManager.uploadRecording() - error: ") + error.debugDescription +
                                 QStringLiteral(", dataS: ") + QString::number(reply->bytesAvailable()) +
                                 QStringLiteral(" bytes"));
        TranscriptionReply::Failure failure;
        failure.error = error;
        evaluateAndHandleError(request, endpoint, failure, status);
        return;
    }

    TranscriptionReply::Reply whole;
    whole.status = status ? std::optional<int>(static_cast<int>(*status)) : std::nullopt;
    whole.mimeType = mimeTypeOf(reply);
    whole.body = reply->readAll();
    log(LogLevel::info, QStringLiteral("AudioUploadManager.uploadRecording() - reply: status ") +
                            (status ? QString::number(*status) : QStringLiteral("nil")) + QStringLiteral(", ") +
                            whole.mimeType + QStringLiteral(", <") + QString::number(whole.body.size()) +
                            QStringLiteral(" bytes>"));
    const TranscriptionReply::Outcome outcome = TranscriptionReply::parse(whole);

    bool completionEvent = false;
    // Results go to the caller in order; the loop stops if the callback destroyed the manager or
    // ended or cancelled the request.
    for (const QVariantMap &result : outcome.results) {
        const bool isText = result.contains(QStringLiteral("text"));
        log(LogLevel::info, isText ? QStringLiteral("AudioUploadManager.uploadRecording() - got TEXT event")
                                   : QStringLiteral("AudioUploadManager.uploadRecording() - got COMPLETION event"));
        // A result without "text" counts as a completion event.
        completionEvent = completionEvent || !isText;
        if (!deliver(request, result, status, std::nullopt) || request->ended)
            return;
        if (request->cancelled) { // cancelled from inside the callback
            end(request);
            return;
        }
    }
    // The balancer is initialized after a completion event, or after any result from a reply that
    // is not an event stream.
    if (completionEvent || (!outcome.results.isEmpty() && whole.mimeType != QStringLiteral("text/event-stream")))
        balancing().initializeIfNeeded(QStringLiteral("AudioUploadManager.uploadRecording()"), false);

    // A final error ends the request without asking another server.
    if (outcome.finalError) {
        log(LogLevel::error, QStringLiteral("AudioUploadManager.uploadRecording() - event parsing error: ") +
                                 outcome.finalError->debugDescription);
        history(HistoryManagerLogLevel::error, outcome.finalError->localizedDescription, *request);
        if (deliver(request, std::nullopt, status, outcome.finalError))
            end(request);
        return;
    }
    // A failure with no result delivered yet goes to the retry decision; one after a result does
    // not.
    if (outcome.failure) {
        if (request->deliveredResult) {
            // A transcript already went to the caller: another server would deliver it twice.
            log(LogLevel::error, QStringLiteral("AudioUploadManager.uploadRecording() - error after a result: ") +
                                     TranscriptionReply::describe(*outcome.failure) +
                                     QStringLiteral(", will not retry"));
            end(request);
            return;
        }
        evaluateAndHandleError(request, endpoint, *outcome.failure, status);
        return;
    }
    // No failure: the request ends normally after its results.
    end(request);
}

void AudioUploadManager::evaluateAndHandleError(const std::shared_ptr<Request> &request,
                                                const BackendBalancerPtr &endpoint,
                                                const TranscriptionReply::Failure &failure,
                                                std::optional<qint64> status)
{
    using TranscriptionReply::Decision;
    const QString failureText = TranscriptionReply::describe(failure);
    log(LogLevel::warning, QStringLiteral("AudioUploadManager.evaluateAndHandleError() - endpoint: ") +
                               endpointText(*endpoint) + QStringLiteral(" / urlPath: ") +
                               QFileInfo(request->upload.filePath).fileName());
    log(LogLevel::warning, QStringLiteral("AudioUploadManager.evaluateAndHandleError() - failure: ") + failureText);
    // Remembered so the request can end with this failure once no untried server is left.
    request->lastFailure = failure;
    request->lastStatus = status;

    // Each listed server is asked at most once per request, in list order: the request ends when no
    // online server is left that it has not tried (by uuid, whatever list replacements happened meanwhile).
    const bool isLast = !hasUntriedServer(*request);
    const UploadError finalError = TranscriptionReply::finalErrorOf(failure);
    // The history entry falls back to the generic unknown-error text when the error has no
    // description.
    const QString entryText = finalError.localizedDescription.isEmpty()
                                  ? errorDescription(ODLLocalizedError::unknownError)
                                  : finalError.localizedDescription;

    // The decision comes from the failure, the cancel flag and whether this was the last untried
    // server.
    switch (TranscriptionReply::evaluate(failure, request->cancelled, isLast)) {
    case Decision::cancelled:
        log(LogLevel::info, QStringLiteral("AudioUploadManager.evaluateAndHandleError() - upload was cancelled "
                                           "(NSURLErrorCancelled), will not retry, will not show error"));
        end(request);
        return;
    case Decision::stop:
        log(LogLevel::warning, QStringLiteral("AudioUploadManager.evaluateAndHandleError() - handling STOP"));
        history(HistoryManagerLogLevel::warning, entryText, *request);
        if (deliver(request, std::nullopt, status, finalError))
            end(request);
        return;
    case Decision::lastServer:
        // This server goes offline, then the list is reset to all online for later requests, the
        // user info is refreshed and the request ends with the error.
        endpoint->isOnline = false;
        log(LogLevel::error, QStringLiteral("AudioUploadManager.evaluateAndHandleError() - (last balancer in array "
                                            "failed, handle error) - error: ") +
                                 failureText);
        history(HistoryManagerLogLevel::error, entryText, *request);
        balancing().resetAllServersToOnline();
        balancing().refreshUserInfo(QStringLiteral("AudioUploadManager.evaluateAndHandleError()"));
        if (deliver(request, std::nullopt, status, finalError))
            end(request);
        return;
    // Ends the request with the error; the server stays online.
    case Decision::unauthorized:
        log(LogLevel::warning, QStringLiteral("AudioUploadManager.evaluateAndHandleError() - 'Unauthorized' error, "
                                              "will not invalidate balancer"));
        history(HistoryManagerLogLevel::error, entryText, *request);
        if (deliver(request, std::nullopt, status, finalError))
            end(request);
        return;
    case Decision::skipAndRetry:
        history(HistoryManagerLogLevel::error, entryText, *request);
        // The server stays online but is in triedServers, so the next attempt picks another one.
        ++m_retries;
        log(LogLevel::warning, QStringLiteral("AudioUploadManager.evaluateAndHandleError() - 'NoOnlineFarms' error - "
                                              "skipping balancer ") +
                                   endpoint->name + QStringLiteral(", initiating retry #") +
                                   QString::number(m_retries));
        // attempt() runs at once, inside this call, and resets m_retries before it asks the
        // balancer.
        attempt(request);
        return;
    case Decision::invalidateAndRetry:
        history(HistoryManagerLogLevel::error, entryText, *request);
        log(LogLevel::warning,
            QStringLiteral("AudioUploadManager.evaluateAndHandleError() - invalidating balancer ") + endpoint->name);
        // Marked offline for every later request too, until the list is reset.
        endpoint->isOnline = false;
        ++m_retries;
        log(LogLevel::warning, QStringLiteral("AudioUploadManager.evaluateAndHandleError() - initiating retry #") +
                                   QString::number(m_retries));
        attempt(request);
        return;
    }
}

bool AudioUploadManager::deliver(const std::shared_ptr<Request> &request, const std::optional<QVariantMap> &result,
                                 std::optional<qint64> status, const std::optional<UploadError> &error)
{
    // Nothing reaches the caller after an end or cancel; true lets the caller go on to end(),
    // which ignores an ended request.
    if (request->ended || request->cancelled)
        return true;
    if (result)
        request->deliveredResult = true;
    // The caller may drop its uploader (and this manager) from inside its callback.
    QPointer<AudioUploadManager> self(this);
    if (request->callbacks.result)
        request->callbacks.result(result, status, error);
    // False means the callback destroyed this manager: callers must return at once, and such a
    // request never ends through end().
    return !self.isNull();
}

void AudioUploadManager::end(const std::shared_ptr<Request> &request)
{
    if (request->ended)
        return;
    // Marked before the finished callback, so an end() re-entered from it does nothing.
    request->ended = true;
    if (m_currentRequest == request)
        m_currentRequest.reset();
    if (request->callbacks.finished)
        request->callbacks.finished();
}

void AudioUploadManager::history(HistoryManagerLogLevel level, const QString &message, const Request &request) const
{
    if (m_environment.history)
        m_environment.history(level, message, request.upload.filePath, request.upload.requestId);
}

void AudioUploadManager::cancelUpload()
{
    log(LogLevel::info, QStringLiteral("AudoUploadManager.cancelUpload()"));
    // Progress is reset and announced first, even with nothing in flight.
    m_uploadProgress = 0;
    emit uploadProgressChanged(m_uploadProgress);
    if (m_currentRequest) {
        // Marked before the abort: the reply that the abort finishes must not look like a failure.
        m_currentRequest->cancelled = true;
        // Without a reply the request is waiting for a server; its end is queued, so the finished
        // callback runs from the event loop rather than inside cancelUpload().
        if (!m_currentRequest->reply) {
            std::shared_ptr<Request> request = m_currentRequest;
            QTimer::singleShot(0, this, [this, request] { end(request); });
        }
    }
    // Every file upload ends, not only the newest: an older one left running would deliver its
    // transcript after the cancel, or read the abort as a time-out.
    QList<QPointer<QNetworkReply>> sending;
    // The list is walked without being modified: jobs leave it only in finishFileUpload(), which
    // runs from the queued calls or reply handlers.
    for (const std::shared_ptr<FileUpload> &job : std::as_const(m_fileUploads)) {
        // Marked before the abort, so the reply the abort finishes reads as the user's cancel.
        job->cancelled = true;
        if (job->reply) {
            sending.append(job->reply);
            continue;
        }
        // Still waiting for a server: the upload never starts.
        QTimer::singleShot(0, this, [this, job] {
            log(LogLevel::info, QStringLiteral("AudioUploadManager.uploadFile() - Upload cancelled."));
            finishFileUpload(job, std::nullopt, std::nullopt, cancellationError());
        });
    }
    // The current upload task is aborted too, e.g. the current recording's reply, unless it is
    // already in the list.
    if (QNetworkReply *reply = m_uploadTask.data()) {
        setUploadTask(nullptr);
        if (!sending.contains(reply))
            sending.append(reply);
    }
    // Replies deleted since they were collected read as null and are skipped.
    for (const QPointer<QNetworkReply> &reply : std::as_const(sending)) {
        if (reply)
            reply->abort();
    }
}

void AudioUploadManager::setUploadTask(QNetworkReply *reply)
{
    // Emits only when the task really changes.
    if (m_uploadTask == reply)
        return;
    m_uploadTask = reply;
    emit uploadTaskChanged();
}

void AudioUploadManager::setUploadProgress(qint64 sent, qint64 total)
{
    // An unknown total (-1) or a total of 0 leaves the progress unchanged.
    if (total < 1)
        return;
    // E.g. 512 of 2048 bytes gives 0.25.
    m_uploadProgress = static_cast<double>(sent) / static_cast<double>(total);
    emit uploadProgressChanged(m_uploadProgress);
    // Logs only after a step of at least 0.1 since the last logged value: from 0.0, 0.05 is not
    // logged, 0.12 is, and the next log comes at 0.22 or more.
    if (std::abs(m_uploadProgress - m_lastLoggedProgress) >= 0.1) {
        m_lastLoggedProgress = m_uploadProgress;
        log(LogLevel::info, QStringLiteral("AudioUploadManager.urlSession() - Upload progress: ") +
                                QString::number(m_uploadProgress * 100.0, 'f', 1) + QLatin1Char('%'));
    }
}

// MARK: - File upload and transcription

void AudioUploadManager::setEndpointForFileHash(const QString &fileHash, const BackendBalancerPtr &endpoint)
{
    // A later upload of the same hash replaces its server; transcribeFile() reads this map.
    m_endpointByFileHash.insert(fileHash, endpoint);
    QStringList entries;
    for (auto it = m_endpointByFileHash.cbegin(); it != m_endpointByFileHash.cend(); ++it)
        entries.append(QLatin1Char('"') + it.key() + QStringLiteral("\": \"") + it.value()->name + QLatin1Char('"'));
    log(LogLevel::info, QStringLiteral("endpointByFileHash.didSet{} - newValue: [") +
                            entries.join(QStringLiteral(", ")) + QLatin1Char(']'));
}

void AudioUploadManager::uploadFile(const QString &filePath, const QString &fileName, const QString &fileHash,
                                    bool diarization, FileUploadCompletion completion)
{
    auto job = std::make_shared<FileUpload>();
    job->completion = std::move(completion);
    m_fileUploads.append(job);
    QPointer<AudioUploadManager> self(this);
    balancing().getEndpoint(
        nullptr, [self, job, filePath, fileName, fileHash, diarization](BackendBalancerPtr endpoint) {
            // A cancelled upload is ended by the cancel itself.
            if (!self || job->done || job->cancelled)
                return;
            // No server to upload to: the upload ends with a balancer error.
            if (!endpoint) {
                log(LogLevel::error, QStringLiteral("AudioUploadManager.uploadFile() - Failed to retrieve endpoint."));
                self->finishFileUpload(job, std::nullopt, std::nullopt,
                                       UploadError::localized(ODLLocalizedError::balancerError));
                return;
            }
            self->sendFile(job, endpoint, filePath, fileName, fileHash, diarization);
        });
}

void AudioUploadManager::sendFile(const std::shared_ptr<FileUpload> &job, const BackendBalancerPtr &endpoint,
                                  const QString &filePath, const QString &fileName, const QString &fileHash,
                                  bool diarization)
{
    // Recorded before the checks below, so the hash maps to this server even if the upload then
    // fails.
    setEndpointForFileHash(fileHash, endpoint);
    // The file name becomes one encoded path segment: "a/b.wav" gives "a%2Fb.wav".
    QUrl url = fileEndpointUrl(*endpoint, QUrl::toPercentEncoding(fileName));
    // An empty file name is refused even though its URL would be valid.
    if (!url.isValid() || fileName.isEmpty()) {
        log(LogLevel::error, QStringLiteral("AudioUploadManager.uploadFile() - Failed to generate upload URL."));
        finishFileUpload(job, std::nullopt, std::nullopt, UploadError::localized(ODLLocalizedError::invalidUrlError));
        return;
    }
    // An insecure server ends the upload; no other server is tried.
    if (!mayCarryToken(url)) {
        log(LogLevel::error, QStringLiteral("AudioUploadManager.uploadFile() - Upload error: insecure server"));
        finishFileUpload(job, std::nullopt, std::nullopt, insecureServerError());
        return;
    }
    url.setQuery(queryString({
                     {QStringLiteral("diarization"), queryBool(diarization)},
                     {QStringLiteral("file_hash"), fileHash},
                     {QStringLiteral("device_id"), AppConstants::deviceIdentifier()},
                     {QStringLiteral("os"), AppConstants::osVersionString()},
                     {QStringLiteral("app"), AppConstants::apiAppIdentifier()},
                     {QStringLiteral("languages"), joinedTranslationLanguageCodes()},
                 }),
                 QUrl::StrictMode);

    // The file goes as the raw request body, not as multipart.
    auto file = std::make_unique<QFile>(filePath);
    if (!file->open(QIODevice::ReadOnly)) {
        log(LogLevel::error, QStringLiteral("AudioUploadManager.uploadFile() - Upload error: ") + file->errorString());
        finishFileUpload(job, std::nullopt, std::nullopt,
                         UploadError::other(QStringLiteral("NSCocoaErrorDomain"), 260,
                                            QStringLiteral("The file could not be read.")));
        return;
    }
    QNetworkRequest request = authorizedRequest(url, m_environment.fileTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
    QNetworkReply *reply = m_network.post(request, file.get());
    // The file is now owned by the reply and deleted with it.
    file.release()->setParent(reply);
    job->reply = reply;
    setUploadTask(reply);
    connect(reply, &QNetworkReply::uploadProgress, this, &AudioUploadManager::setUploadProgress);
    connect(reply, &QNetworkReply::uploadProgress, this,
            [job](qint64 sent, qint64) { job->requestSent = job->requestSent || sent > 0; });
    connect(reply, &QNetworkReply::finished, this, [this, job, reply, endpoint] {
        reply->deleteLater();
        const std::optional<qint64> status = statusOf(reply);
        const QNetworkReply::NetworkError networkError = reply->error();
        // Status, error and body are read before the handlers below, while the reply still exists.
        const QByteArray body = reply->readAll();
        // The row goes once the caller has the outcome, so a transcription that follows keeps it busy.
        const auto clearTask = qScopeGuard([self = QPointer<AudioUploadManager>(this), reply] {
            if (!self)
                return;
            self->m_uploadProgress = 0;
            emit self->uploadProgressChanged(0);
            if (self->m_uploadTask == reply)
                self->setUploadTask(nullptr);
        });
        // Checked first, so the abort from cancelUpload() reads as a cancel, not as a transport
        // failure.
        if (job->cancelled) {
            log(LogLevel::info, QStringLiteral("AudioUploadManager.uploadFile() - Upload cancelled."));
            finishFileUpload(job, std::nullopt, std::nullopt, cancellationError());
        } else if (TransportError::isTransportFailure(networkError)) {
            const UploadError error =
                TransportError::fromReply(networkError, false, networkAvailable(), job->requestSent);
            log(LogLevel::error,
                QStringLiteral("AudioUploadManager.uploadFile() - Upload error: ") + error.debugDescription);
            finishFileUpload(job, std::nullopt, status, error);
        } else if (status == 200) {
            const QJsonDocument document = QJsonDocument::fromJson(body);
            const std::optional<QString> uuid =
                document.isObject() ? textMember(document.object(), QStringLiteral("uuid")) : std::nullopt;
            // E.g. {"uuid": "3f2a-9c"} is accepted; {"uuid": "a/b"} or a numeric uuid ends with
            // uploadFailedError.
            if (uuid && isPlainIdentifier(*uuid)) {
                log(LogLevel::info, QStringLiteral("AudioUploadManager.uploadFile() - File uploaded successfully to ") +
                                        endpoint->name + QStringLiteral(" with UUID: ") + *uuid);
                finishFileUpload(job, uuid, 200, std::nullopt);
            } else {
                log(LogLevel::error, QStringLiteral("AudioUploadManager.uploadFile() - Unexpected response format."));
                finishFileUpload(job, std::nullopt, 200, UploadError::localized(ODLLocalizedError::uploadFailedError));
            }
        } else {
            log(LogLevel::error, QStringLiteral("AudioUploadManager.uploadFile() - Upload failed: <") +
                                     QString::number(body.size()) + QStringLiteral(" bytes>"));
            // Any other status means this server cannot take the file now; the status code goes along.
            finishFileUpload(job, std::nullopt, status, UploadError::localized(ODLLocalizedError::balancerError));
        }
    });
}

void AudioUploadManager::finishFileUpload(const std::shared_ptr<FileUpload> &job, const std::optional<QString> &uuid,
                                          std::optional<qint64> status, const std::optional<UploadError> &error)
{
    // A cancel queued from cancelUpload() and the reply's finish can both arrive; only the first
    // counts.
    if (job->done)
        return;
    job->done = true;
    // Removed before the completion, so the completion may start another upload.
    m_fileUploads.removeAll(job);
    if (job->completion)
        job->completion(uuid, status, error);
}

UploadError AudioUploadManager::cancellationError()
{
    // Every cancel path, for uploads and transcriptions alike, reports this same
    // operation-cancelled error.
    return TransportError::fromReply(QNetworkReply::OperationCanceledError, true, true);
}

void AudioUploadManager::transcribeFile(const QString &fileUUID, const QString &fileHash, bool diarization,
                                        std::function<void(const QString &)> progress,
                                        FileTranscriptionCompletion completion)
{
    // An unknown hash gives a null pointer: the file was never uploaded through this manager.
    const BackendBalancerPtr endpoint = m_endpointByFileHash.value(fileHash);
    if (!endpoint) {
        log(LogLevel::error,
            QStringLiteral("AudioUploadManager.transcribeFile - No backend endpoint available for fileUUID: ") +
                fileUUID);
        // Errors found before the request starts reach the completion at once, inside this call.
        completion(std::nullopt, std::nullopt, UploadError::localized(ODLLocalizedError::balancerError));
        return;
    }
    // The uuid is appended unencoded, which the plain-identifier check makes possible; any other
    // uuid gives an empty, invalid URL.
    QUrl url = isPlainIdentifier(fileUUID) ? fileEndpointUrl(*endpoint, fileUUID.toUtf8()) : QUrl();
    if (!url.isValid()) {
        log(LogLevel::error,
            QStringLiteral("AudioUploadManager.transcribeFile() - Failed to generate transcription URL."));
        completion(std::nullopt, std::nullopt, UploadError::localized(ODLLocalizedError::invalidUrlError));
        return;
    }
    if (!mayCarryToken(url)) {
        log(LogLevel::error,
            QStringLiteral("AudioUploadManager.transcribeFile() - Transcription error: insecure server"));
        completion(std::nullopt, std::nullopt, insecureServerError());
        return;
    }
    // Like the upload's query but without file_hash.
    url.setQuery(queryString({
                     {QStringLiteral("diarization"), queryBool(diarization)},
                     {QStringLiteral("device_id"), AppConstants::deviceIdentifier()},
                     {QStringLiteral("os"), AppConstants::osVersionString()},
                     {QStringLiteral("app"), AppConstants::apiAppIdentifier()},
                     {QStringLiteral("languages"), joinedTranslationLanguageCodes()},
                 }),
                 QUrl::StrictMode);
    log(LogLevel::info, QStringLiteral("AudioUploadManager.transcribeFile() - finalURL: ") + url.toString());

    auto job = std::make_shared<FileTranscription>();
    job->progress = std::move(progress);
    job->completion = std::move(completion);
    QNetworkReply *reply = m_network.get(authorizedRequest(url, m_environment.fileTimeoutMs));
    job->reply = reply;
    // Kept in the list so cancelFileTranscriptions() can reach it.
    m_transcriptions.append(job);
    // The request has left, so a failure from now on is reported as one after sending.
    connect(reply, &QNetworkReply::requestSent, this, [job] { job->requestSent = true; });
    connect(reply, &QNetworkReply::readyRead, this, [this, job] {
        // Lines are parsed as they arrive only while the status is 200; other statuses are read at
        // the finish.
        if (!job->done && job->reply && statusOf(job->reply) == 200)
            handleTranscriptionLines(job, false);
    });
    connect(reply, &QNetworkReply::finished, this, [this, job, reply] {
        reply->deleteLater();
        // Already ended by a text or error line, whose abort also finishes the reply.
        if (job->done)
            return;
        const std::optional<qint64> status = statusOf(reply);
        const QNetworkReply::NetworkError networkError = reply->error();
        // A transport failure also tells the balancer that the last transcription failed.
        if (TransportError::isTransportFailure(networkError)) {
            const UploadError error =
                TransportError::fromReply(networkError, false, networkAvailable(), job->requestSent);
            log(LogLevel::error,
                QStringLiteral("AudioUploadManager.transcribeFile() - Transcription error: ") + error.debugDescription);
            finishTranscription(job, std::nullopt, std::nullopt, error);
            balancing().setLastTranscriptionHadError(true);
            return;
        }
        if (status != 200) {
            log(LogLevel::error, QStringLiteral("AudioUploadManager.transcribeFile() - Transcription failed: status ") +
                                     (status ? QString::number(*status) : QStringLiteral("nil")));
            // An error reply's first line is read as JSON, e.g. {"error": "quota", "message":
            // "…"}; the message defaults to the error code.
            const QByteArray firstLine = reply->readLine().trimmed();
            const QJsonDocument document = QJsonDocument::fromJson(firstLine);
            const std::optional<QString> error =
                document.isObject() ? textMember(document.object(), QStringLiteral("error")) : std::nullopt;
            if (error) {
                const QString message = textMember(document.object(), QStringLiteral("message")).value_or(*error);
                log(LogLevel::error, QStringLiteral("AudioUploadManager.transcribeFile() - Stream error: ") + *error +
                                         QStringLiteral(", message: ") + message);
                finishTranscription(job, std::nullopt, status, UploadError::server(*error, message));
            } else {
                finishTranscription(job, std::nullopt, status,
                                    UploadError::localized(ODLLocalizedError::transcriptionFailedError));
            }
            return;
        }
        // Handles the bytes still unread, including a last line that ends without a newline.
        handleTranscriptionLines(job, true);
        if (!job->done) {
            // A stream that ends without its text is a failure, not an empty transcript.
            log(LogLevel::error,
                QStringLiteral("AudioUploadManager.transcribeFile() - the stream ended without a text"));
            finishTranscription(job, std::nullopt, 200,
                                UploadError::localized(ODLLocalizedError::transcriptionFailedError));
            balancing().setLastTranscriptionHadError(true);
        }
    });
}

void AudioUploadManager::handleTranscriptionLines(const std::shared_ptr<FileTranscription> &job, bool atEnd)
{
    // All bytes buffered so far are added to the leftover from the previous call.
    job->pending += job->reply->readAll();
    qsizetype start = 0;
    // Stops once done, so lines after the ending line are never handled.
    while (!job->done) {
        const qsizetype newline = job->pending.indexOf('\n', start);
        if (newline < 0)
            break;
        const QByteArray line = job->pending.mid(start, newline - start);
        start = newline + 1;
        if (handleTranscriptionLine(job, line))
            break;
    }
    // The consumed bytes are cut off once: "a\nb\nc" handles "a" and "b" and keeps "c" for later.
    job->pending.remove(0, start);
    // At the end the leftover without a newline is the last line, unless it reads as a stream cut
    // in the middle of a line.
    if (atEnd && !job->done && !job->pending.isEmpty()) {
        const QByteArray last = job->pending;
        job->pending.clear();
        if (TranscriptionReply::isCutStream(last)) {
            log(LogLevel::error, QStringLiteral("AudioUploadManager.transcribeFile() - the stream was cut mid-line"));
            finishTranscription(job, std::nullopt, std::nullopt, TranscriptionReply::cutStreamError());
            balancing().setLastTranscriptionHadError(true);
            return;
        }
        // Its result needs no check: done shows whether it ended the transcription.
        handleTranscriptionLine(job, last);
    }
}

// True when the line ends the transcription.
bool AudioUploadManager::handleTranscriptionLine(const std::shared_ptr<FileTranscription> &job, const QByteArray &line)
{
    const int n = ++job->lineNumber;
    const QString prefix = QStringLiteral("AudioUploadManager.transcribeFile() - ");
    // An empty line, e.g. between two newlines, is skipped and does not end the stream.
    if (line.isEmpty()) {
        log(LogLevel::info, prefix + QStringLiteral("Line ") + QString::number(n) +
                                QStringLiteral(" is empty or cannot be converted to data, skipping!"));
        return false;
    }
    log(LogLevel::info, prefix + QStringLiteral("Line ") + QString::number(n) + QStringLiteral(": <privatized>"));
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    // Any line that is not a JSON object ends the transcription with a stream error, status 200.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        const QString description =
            QStringLiteral("Received unknown/non-JSON line from transcription stream (%1 bytes)").arg(line.size());
        log(LogLevel::error, prefix + description);
        finishTranscription(job, std::nullopt, 200, UploadError::other(QStringLiteral("StreamError"), -2, description));
        return true;
    }
    const QJsonObject object = document.object();
    // "error" is checked before "progress_text" and "text", so a line carrying both ends as an
    // error.
    if (const std::optional<QString> error = textMember(object, QStringLiteral("error"))) {
        const QString message = textMember(object, QStringLiteral("message")).value_or(*error);
        log(LogLevel::error, prefix + QStringLiteral("error received in event stream: ") + *error +
                                 QStringLiteral(", message: ") + message);
        finishTranscription(job, std::nullopt, 200, UploadError::server(*error, message));
        return true;
    }
    if (const std::optional<QString> progressText = textMember(object, QStringLiteral("progress_text"))) {
        const std::optional<QString> duration = textMember(object, QStringLiteral("duration"));
        log(LogLevel::info, prefix + QStringLiteral("Transcription progress: <privatized>, duration: ") +
                                duration.value_or(QStringLiteral("nil")));
        if (job->progress)
            job->progress(*progressText);
        return false;
    }
    // Even an empty "text" ends the transcription successfully.
    if (const std::optional<QString> text = textMember(object, QStringLiteral("text"))) {
        log(LogLevel::info, prefix + QStringLiteral("Final transcription received."));
        finishTranscription(job, text, 200, std::nullopt);
        balancing().initializeIfNeeded(QStringLiteral("AudioUploadManager.transcribeFile()"), false);
        return true;
    }
    // An object with none of these keys is ignored and reading goes on.
    return false;
}

void AudioUploadManager::finishTranscription(const std::shared_ptr<FileTranscription> &job,
                                             const std::optional<QString> &text, std::optional<qint64> status,
                                             const std::optional<UploadError> &error)
{
    if (job->done)
        return;
    job->done = true;
    // Removed before the completion, so the completion may start another transcription.
    m_transcriptions.removeAll(job);
    // The abort finishes the reply, whose handler then returns at the done check.
    if (job->reply && job->reply->isRunning())
        job->reply->abort(); // the lines after the end are not read
    if (job->completion)
        job->completion(text, status, error);
}

void AudioUploadManager::cancelFileTranscriptions()
{
    // Iterates a copy, because finishTranscription() removes each job from m_transcriptions.
    const auto jobs = m_transcriptions;
    for (const std::shared_ptr<FileTranscription> &job : jobs)
        finishTranscription(job, std::nullopt, std::nullopt, cancellationError());
}
