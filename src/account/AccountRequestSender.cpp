/*
 * Sends account requests through QNetworkAccessManager and reports each one exactly once to its
 * completion. performRequest prepares a shared Attempt, refuses addresses that are neither https
 * nor local, sets the JSON headers and calls send. send starts the reply and arms a time-out on
 * the scheduler. finished reads the status and the body, then either completes or schedules the
 * same Attempt again with one retry fewer. The caller's Handle, the time-out and the retry lambdas
 * all share that Attempt, so cancel stops every later step.
 */
#include "account/AccountRequestSender.h"

#include "account/AccountScheduler.h"
#include "core/AppConstants.h"
#include "core/LogManager.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace {

void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}

// Formats milliseconds as seconds with one decimal, e.g. 60000 ms becomes "60.0".
QString seconds(std::chrono::milliseconds duration)
{
    return QString::number(double(duration.count()) / 1000.0, 'f', 1);
}

// A failed request as the user reads it. The texts are our own: Qt's error strings name the full
// address, whose query may hold the user's e-mail address.
AlertError transportError(QNetworkReply::NetworkError error, bool networkAvailable)
{
    // The offline check comes first, so a failure while offline is reported as offline even when
    // its code has its own case below.
    if (AlertError::isOfflineFailure(error, networkAvailable))
        return AlertError::offline();
    const auto make = [](qint64 code, const char *text) {
        return AlertError::platform(QStringLiteral("NSURLErrorDomain"), code, QString::fromLatin1(text));
    };
    // The mapped cases carry NSURLErrorDomain codes; any other error keeps the QNetworkReply
    // domain with the enum's value as its code.
    switch (error) {
    case QNetworkReply::TimeoutError:
        return AccountRequestSender::timedOutError();
    case QNetworkReply::ConnectionRefusedError:
        return make(AccountRequestSender::kCannotConnectCode, "Could not connect to the server.");
    case QNetworkReply::HostNotFoundError:
        return make(-1003, "A server with the specified hostname could not be found.");
    case QNetworkReply::RemoteHostClosedError:
        return make(-1005, "The network connection was lost.");
    case QNetworkReply::SslHandshakeFailedError:
        return make(-1200, "An SSL error has occurred and a secure connection to the server cannot be made.");
    default:
        return AlertError::platform(QStringLiteral("QNetworkReply"), qint64(error),
                                    QStringLiteral("The network request failed."));
    }
}

void setJsonHeaders(QNetworkRequest &request)
{
    // setRawHeader replaces an earlier value, so each header holds exactly one.
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Accept-Language", AppConstants::acceptLanguage().toUtf8());
}

} // namespace

// Owned jointly by the Handle returned to the caller and the lambdas of send and finished. The
// reply is held through a QPointer, so it reads null once the reply is deleted.
struct AccountRequestSender::Attempt : AccountRequestSender::Handle {
    AccountRequest request;
    int retriesLeft = 0;
    QString caller;
    Completion completion;
    QPointer<QNetworkReply> reply;
    bool cancelled = false;
    bool timedOut = false;

    // Clearing the completion ensures nothing is reported later. The abort makes the reply finish,
    // and finished then returns early on the cancelled flag.
    void cancel() override
    {
        cancelled = true;
        completion = {};
        if (reply)
            reply->abort();
    }
};

AccountRequestSender::AccountRequestSender(QNetworkAccessManager &network, AccountScheduler &scheduler, QObject *parent)
    : QObject(parent), m_network(network), m_scheduler(scheduler)
{
}

AccountRequestSender::~AccountRequestSender() = default;

void AccountRequestSender::setNetworkAvailable(std::function<bool()> networkAvailable)
{
    m_networkAvailable = std::move(networkAvailable);
}

AlertError AccountRequestSender::timedOutError()
{
    return AlertError::platform(QStringLiteral("NSURLErrorDomain"), kTimedOutCode,
                                QStringLiteral("The request timed out."));
}

std::shared_ptr<AccountRequestSender::Handle>
AccountRequestSender::performRequest(const AccountRequest &request, int retries,
                                     std::optional<std::chrono::milliseconds> timeout, const QString &caller,
                                     Completion completion)
{
    log(LogLevel::info, QStringLiteral("performRequest() - retries: %1 - timeoutInterval: %2, caller: %3")
                            .arg(retries)
                            .arg(timeout ? seconds(*timeout) : QStringLiteral("default"), caller));
    // Works on a copy, so timeout and header changes never touch the caller's request.
    auto attempt = std::make_shared<Attempt>();
    attempt->request = request;
    if (timeout)
        attempt->request.timeout = *timeout;
    // Keeps retries within 0..kMaxRetries, e.g. 5 becomes 3 and -1 becomes 0.
    attempt->retriesLeft = std::clamp(retries, 0, kMaxRetries);
    attempt->caller = caller;
    attempt->completion = std::move(completion);

    const QUrl url = attempt->request.request.url();
    if (!AppConstants::isSecureOrLoopback(url)) {
        // The token and the user's address travel only encrypted, or not off this machine.
        log(LogLevel::error, QStringLiteral("performRequest() - caller: %1 - refusing an address that is neither "
                                            "https nor local: %2")
                                 .arg(caller, url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)));
        // The refusal is delivered through the scheduler with no delay, so the completion runs
        // after performRequest has returned and the caller already holds the handle.
        m_scheduler.after(std::chrono::milliseconds(0), this, [attempt] {
            if (attempt->completion)
                attempt->completion(
                    AccountReply{std::nullopt, std::nullopt, AlertError::from(ODLLocalizedError::invalidUrlError)});
        });
        return attempt;
    }
    setJsonHeaders(attempt->request.request);
    log(LogLevel::info,
        QStringLiteral("performRequest() - request.timeoutInterval: ") + seconds(attempt->request.timeout));
    send(attempt);
    return attempt;
}

void AccountRequestSender::send(const std::shared_ptr<Attempt> &attempt)
{
    if (attempt->cancelled)
        return;
    attempt->timedOut = false;
    QNetworkRequest request = attempt->request.request;
    // Redirects are not followed, so a 3xx comes back as an HTTP answer with its status.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A bodiless GET uses get(); every other method and body goes through sendCustomRequest.
    QNetworkReply *reply = attempt->request.body.isEmpty() && attempt->request.method == "GET"
                               ? m_network.get(request)
                               : m_network.sendCustomRequest(request, attempt->request.method, attempt->request.body);
    attempt->reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, attempt, reply] { finished(attempt, reply); });
    // The timer's context is the reply, so the timer ends with it. timedOut is set before the
    // abort, so finished reports a time-out rather than the abort's own error.
    m_scheduler.after(attempt->request.timeout, reply, [attempt, reply] {
        if (reply->isFinished())
            return;
        attempt->timedOut = true;
        reply->abort();
    });
}

void AccountRequestSender::finished(const std::shared_ptr<Attempt> &attempt, QNetworkReply *reply)
{
    // Deleted on every path, including cancelled ones; the Attempt's QPointer then clears.
    reply->deleteLater();
    if (attempt->cancelled || !attempt->completion)
        return;

    // The status attribute is valid only when an HTTP answer arrived; a transport failure leaves
    // response empty.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    std::optional<HttpResponse> response;
    if (status.isValid())
        response = HttpResponse{status.toInt(), reply->url()};

    std::optional<QJsonObject> json;
    // An aborted reply may be closed, and then the body counts as empty.
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    if (!body.isEmpty()) {
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
        if (parseError.error == QJsonParseError::NoError && document.isObject())
            json = document.object();
    }

    std::optional<AlertError> error;
    // A time-out outranks everything else. A reply error that came with an HTTP status is not
    // treated as a transport failure. With no availability function set, the network counts as
    // available.
    if (attempt->timedOut)
        error = timedOutError();
    else if (reply->error() != QNetworkReply::NoError && !response)
        error = transportError(reply->error(), !m_networkAvailable || m_networkAvailable());

    // 1. A JSON object answers the request, whatever its status.
    if (json) {
        // Completes even when the status is an error or the attempt timed out, passing that error
        // along.
        attempt->completion(AccountReply{json, response, error});
        return;
    }
    // 2. An answer without a JSON object: no retry.
    if (!error) {
        log(LogLevel::warning,
            QStringLiteral("performRequest()  - caller: %1 - response: %2").arg(attempt->caller, describe(response)));
        attempt->completion(AccountReply{std::nullopt, response, std::nullopt});
        return;
    }
    // 3. A transport failure with no retry left.
    if (attempt->retriesLeft < 1) {
        log(LogLevel::error,
            QStringLiteral("performRequest() - caller: %1 - error: %2").arg(attempt->caller, error->debugDescription));
        attempt->completion(AccountReply{std::nullopt, response, error});
        return;
    }
    // 4. Wait 1, 2, then 3 seconds and send the same request again.
    const int n = kMaxRetries + 1 - attempt->retriesLeft;
    m_scheduler.after(std::chrono::seconds(n), this, [this, attempt, n, error = *error] {
        if (attempt->cancelled)
            return;
        log(LogLevel::error, QStringLiteral("performRequest() - caller: %1 - failed to get data with error -> %2 -> "
                                            "retrying in %3 second(s) -> (retry %3/%4)")
                                 .arg(attempt->caller, error.debugDescription)
                                 .arg(n)
                                 .arg(kMaxRetries));
        // Counts one retry as used. min keeps the count at kMaxRetries or below.
        attempt->retriesLeft = std::min(attempt->retriesLeft - 1, kMaxRetries);
        log(LogLevel::info, QStringLiteral("performRequest() - retries: %1 - timeoutInterval: default, caller: %2")
                                .arg(attempt->retriesLeft)
                                .arg(attempt->caller));
        // Sets the headers again; setRawHeader replaces the earlier values, so none are doubled.
        setJsonHeaders(attempt->request.request);
        log(LogLevel::info,
            QStringLiteral("performRequest() - request.timeoutInterval: ") + seconds(attempt->request.timeout));
        send(attempt);
    });
}
