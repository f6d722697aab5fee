/*
 * Runs one completion call against a list of servers, trying them in order until one answers.
 * start copies the list and calls attempt(0). attempt posts the request, handleReply judges the
 * reply, and next either moves to index + 1 or ends the call with the last server's error. finish
 * hands exactly one outcome to the handler on a later event-loop turn, unless cancel came first.
 * m_cancelled, m_finished and m_reply keep a late or stale reply from acting.
 */
#include "ai/CompletionTask.h"

#include "core/AppConstants.h"
#include "core/LogManager.h"

#include <QCoreApplication>
#include <QNetworkRequest>
#include <QUrl>

namespace {

void logInfo(const QString &message)
{
    LogManager::shared().log(LogLevel::info, message);
}

QString dump(const QList<AIServerItem> &servers)
{
    QStringList parts;
    for (const AIServerItem &server : servers)
        parts.append(server.description());
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Errors that mean no complete HTTP reply arrived (refused, reset, time-out, abort, protocol), as
// opposed to Qt's errors that only mirror an HTTP error status.
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    // Qt groups its codes: 201–299 are content errors such as ContentNotFoundError (203) and
    // 401–499 are server errors, both raised for an HTTP error status. So 203 gives false here,
    // while OperationCanceledError (5) gives true.
    const int code = int(error);
    return error != QNetworkReply::NoError && !(code >= 201 && code <= 299) && !(code >= 401 && code <= 499);
}

} // namespace

CompletionTask::CompletionTask(IntelligenceManager &manager, Kind kind, QByteArray body,
                               IntelligenceManager::CompletionHandler handler)
    : m_manager(&manager), m_kind(kind), m_body(std::move(body)), m_handler(std::move(handler))
{
}

void CompletionTask::cancel()
{
    m_cancelled = true;
    // m_reply is cleared before abort, so the finished signal that abort emits meets a reply that
    // is no longer current, and handleReply returns at once.
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->abort();
    }
}

void CompletionTask::start(const QList<AIServerItem> &servers)
{
    m_servers = servers;
    attempt(0);
}

void CompletionTask::fail(const AICompletionError &error)
{
    IntelligenceManager::Outcome outcome;
    outcome.error = error;
    finish(std::move(outcome));
}

void CompletionTask::attempt(int index)
{
    // A cancel between servers, or a destroyed manager, stops the walk without calling the
    // handler.
    if (m_cancelled || !m_manager)
        return;
    const AIServerItem &server = m_servers.at(index);
    const QString address =
        server.url.value_or(QString()) + QStringLiteral("/completions?app=") + m_manager->m_configuration.appIdentifier;
    if (m_kind == Kind::preset) {
        logInfo(QStringLiteral("textCompletionWithPreset() - serversWithModel: ") + dump(m_servers));
        logInfo(QStringLiteral("textCompletionWithPreset() - aiServerURLString: ") + address);
    } else {
        logInfo(QStringLiteral("IntelligenceManager.textCompletionWithPromptId() - aiServerURLString: ") + address);
    }

    // The token and the user's text go only to https, or to http on this machine.
    const QUrl url(address, QUrl::StrictMode);
    const std::optional<QString> token =
        m_manager->m_tokenProvider ? m_manager->m_tokenProvider() : std::optional<QString>();
    // A bad address or a missing or empty token does not stop the call: that server is skipped,
    // and invalidServerURL is reported only when it happens on the last server.
    if (!url.isValid() || !AppConstants::isSecureOrLoopback(url) || !token || token->isEmpty()) {
        next(index, AICompletionError::of(AICompletionError::Kind::invalidServerURL));
        return;
    }

    QNetworkRequest request(url);
    request.setTransferTimeout(int(m_manager->m_configuration.timeout.count()));
    // Redirects are not followed, so the bearer token is never resent to another address; a
    // redirect status reaches ReplyJudgement like any other status.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = m_manager->m_network.post(request, m_body);
    // The reply is the connection's context, so the connection goes away with the reply. The
    // captured shared pointer keeps the task alive while the request is in flight, even if nothing
    // else holds it.
    m_reply = reply;
    // The reply keeps the call alive until it has finished.
    QObject::connect(reply, &QNetworkReply::finished, reply, [self = shared_from_this(), index, reply] {
        reply->deleteLater();
        self->handleReply(index, reply);
    });
}

void CompletionTask::handleReply(int index, QNetworkReply *reply)
{
    // A reply from a cancelled call, or one replaced by a later attempt, is ignored.
    if (m_cancelled || reply != m_reply)
        return;
    m_reply = nullptr;
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An error that comes with no HTTP status also counts as a failed transport, so, for example,
    // a content error without a status moves on to the next server.
    if (isTransportFailure(reply->error()) ||
        (!statusAttribute.isValid() && reply->error() != QNetworkReply::NoError)) {
        const bool networkAvailable = !m_manager || m_manager->networkAvailable();
        next(index, AICompletionError::requestError(
                        AlertError::fromNetworkError(reply->error(), networkAvailable, reply->errorString())));
        return;
    }
    const bool isHttp = statusAttribute.isValid();
    const int status = isHttp ? statusAttribute.toInt() : 0;
    const ReplyJudgement::Verdict verdict = ReplyJudgement::judge(status, reply->readAll());

    if (const auto *success = std::get_if<ReplyJudgement::Success>(&verdict)) {
        IntelligenceManager::Outcome outcome;
        outcome.completion = success->completion;
        finish(std::move(outcome));
        return;
    }
    if (const auto *undecodable = std::get_if<ReplyJudgement::Undecodable>(&verdict)) {
        next(index, AICompletionError::decodingError(undecodable->error));
        return;
    }
    if (const auto *stop = std::get_if<ReplyJudgement::Stop>(&verdict)) {
        const AICompletionError error = AICompletionError::requestError(stop->message);
        LogManager::shared().log(LogLevel::error, error.localizedDescription());
        if (m_kind == Kind::preset)
            showAlert(AlertError::platform(stop->domain, stop->code, error.localizedDescription()), stop->code, false);
        // A Stop verdict ends the whole call at once: the remaining servers are not tried, and
        // alreadyLogged avoids a second log line.
        finish({std::nullopt, error, false}, true);
        return;
    }
    // Refused.
    if (isLast(index) && m_kind == Kind::preset) {
        const AICompletionError error = AICompletionError::of(AICompletionError::Kind::invalidResponse);
        LogManager::shared().log(LogLevel::error, error.localizedDescription());
        showAlert(AlertError{status, error.localizedDescription(),
                             QStringLiteral("AICompletionError.invalidResponse (status %1)").arg(status)},
                  isHttp ? std::optional<qint64>(status) : std::nullopt, true);
        finish({std::nullopt, error, false}, true);
        return;
    }
    next(index, AICompletionError::of(AICompletionError::Kind::invalidResponse));
}

void CompletionTask::next(int index, const AICompletionError &errorIfLast)
{
    // With three servers, a failure at index 2 fails the call, while a failure at index 0 or 1
    // tries index + 1.
    if (isLast(index)) {
        fail(errorIfLast);
        return;
    }
    attempt(index + 1);
}

void CompletionTask::finish(IntelligenceManager::Outcome outcome, bool alreadyLogged)
{
    // m_finished lets the handler be scheduled at most once per task.
    if (m_cancelled || m_finished)
        return;
    m_finished = true;
    if (outcome.error && !alreadyLogged)
        LogManager::shared().log(LogLevel::error, outcome.error->localizedDescription());
    // The outcome reports whether this task already showed an alert, so the executor does not show
    // a second one.
    outcome.alertShown = m_alertShown;
    // Always on a later turn of the event loop than the call that started it; a cancel in between wins.
    QObject *context = m_manager ? static_cast<QObject *>(m_manager.data()) : QCoreApplication::instance();
    // If the manager is gone, the application object runs the queued call, so the handler can
    // still fire.
    QMetaObject::invokeMethod(
        context,
        [self = shared_from_this(), outcome] {
            if (!self->m_cancelled)
                self->m_handler(outcome);
        },
        Qt::QueuedConnection);
}

void CompletionTask::showAlert(const AlertError &error, std::optional<qint64> statusCode, bool showEvenIfRepeated)
{
    if (m_manager && m_manager->m_alertPresenter) {
        m_manager->m_alertPresenter(error, statusCode, showEvenIfRepeated);
        m_alertShown = true;
    }
}
