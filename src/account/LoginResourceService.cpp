/*
 * Sends the account requests to the backend and refreshes the user's information from it. login,
 * loginViaCode and checkLoginViaLink build requests under the base URL's /auth path, send them
 * through AccountRequestSender passing kRetries, and keep each in an in-flight list by id until
 * its reply arrives; a parsed answer restarts the periodic refresh. refreshUserInfo, run by a
 * repeating schedule that start() sets up, skips unforced calls within the refresh interval, waits
 * for the token store and sends /users/info from the event loop; applyUserInfo hands the answer's
 * sections to the UserInfoTargets hooks, emits the user details and stores the new token.
 * endAccountRequests raises a generation counter and cancels everything in flight, so refresh work
 * begun earlier is dropped before sending and on reply.
 */
#include "account/LoginResourceService.h"

#include "account/AccountTokenStore.h"
#include "account/JsonMembers.h"
#include "account/UserInfoLists.h"
#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/alerts/ErrorAlerts.h"
#include "core/diagnostics/ODLSystemInfo.h"
#include "core/system/NetworkHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTimer>

#include <utility>

namespace {

void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}

// Common log prefix for every refresh step, whichever entry point started it.
const QString kRefresh = QStringLiteral("LoginResourceService.refreshUserInfo() - ");

// Trailing slashes of the base path are removed before path is appended, so path should begin with
// '/': a base path "/api/" and "/auth" give "/api/auth", an empty base path gives "/auth". Scheme,
// host and query of the base are kept.
QUrl appendingPath(const QUrl &base, const QString &path)
{
    QUrl url(base);
    QString basePath = base.path();
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    url.setPath(basePath + path);
    return url;
}

// Header fields for the log; the token never shows.
QString headerText(const QNetworkRequest &request)
{
    // Produces a line like ["Accept-Language": "…", "Authorization": "<privatized>"]; the header
    // name is compared case-insensitively, so any spelling of Authorization is hidden.
    QStringList fields;
    for (const QByteArray &name : request.rawHeaderList()) {
        const bool secret = name.compare("Authorization", Qt::CaseInsensitive) == 0;
        fields.append(QStringLiteral("\"%1\": \"%2\"")
                          .arg(QString::fromLatin1(name),
                               secret ? QStringLiteral("<privatized>") : QString::fromUtf8(request.rawHeader(name))));
    }
    return u'[' + fields.join(QStringLiteral(", ")) + u']';
}

QString compact(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

// The instance is built on the first call, under the language's one-time static initialisation,
// and never deleted; start() runs there, so the first call also sends a forced refresh.
LoginResourceService &LoginResourceService::shared()
{
    // Lives for the process; its timer drives the periodic refresh.
    static LoginResourceService *const instance = [] {
        auto *service = new LoginResourceService(AccountTokenStore::shared(), AccountScheduler::system(),
                                                 AppConstants::backendBaseURL());
        service->start();
        return service;
    }();
    return *instance;
}

// Nothing is sent here: the refresh schedule begins only with start(), and every endpoint is
// derived from the base URL, m_url being the base path plus "/auth".
LoginResourceService::LoginResourceService(AccountTokenStore &tokens, AccountScheduler &scheduler, QUrl backendBaseURL,
                                           QObject *parent)
    : QObject(parent), m_tokens(tokens), m_scheduler(scheduler), m_network(std::make_unique<QNetworkAccessManager>()),
      m_sender(std::make_unique<AccountRequestSender>(*m_network, scheduler)),
      m_backendBaseURL(std::move(backendBaseURL)), m_url(appendingPath(m_backendBaseURL, QStringLiteral("/auth")))
{
}

LoginResourceService::~LoginResourceService() = default;

void LoginResourceService::start()
{
    // start() works once: later calls return at once, so the schedule is never doubled.
    if (m_started)
        return;
    m_started = true;
    m_userInfoRefreshTimer =
        m_scheduler.every(kUserInfoRefreshInterval, this, [this] { discardableResultRefreshUserInfo(); });
    // The first refresh is forced, so it goes out even when a recent stamp exists.
    discardableResultRefreshUserInfo();
}

void LoginResourceService::setInternetAvailable(std::function<bool()> internetAvailable)
{
    // The function is copied here before it is moved into the sender, so refreshUserInfo and the
    // sender test the same condition.
    m_internetAvailable = internetAvailable;
    m_sender->setNetworkAvailable(std::move(internetAvailable));
}

void LoginResourceService::setUserInfoTargets(UserInfoTargets targets)
{
    m_targets = std::move(targets);
}

// The old schedule handle is released before a new one is made, so the interval counts again from
// this call.
void LoginResourceService::restartUserInfoRefreshTimer()
{
    // Completions already run on the GUI thread, where the timer lives.
    m_userInfoRefreshTimer.reset();
    m_userInfoRefreshTimer =
        m_scheduler.every(kUserInfoRefreshInterval, this, [this] { discardableResultRefreshUserInfo(); });
}

// Every request carries Accept-Language and no token; the method is stored for the sender, and
// callers add a body or an Authorization header themselves.
AccountRequest LoginResourceService::jsonRequest(const QUrl &url, const QByteArray &method) const
{
    AccountRequest request;
    request.request = QNetworkRequest(url);
    request.method = method;
    request.request.setRawHeader("Accept-Language", AppConstants::acceptLanguage().toUtf8());
    return request;
}

LoginResourceService::RequestHandle LoginResourceService::login(const QString &email,
                                                                Completion<LoginEmailResponse> completion)
{
    // The address and the device data travel as query items of a GET to /auth/request.
    QUrl url = appendingPath(m_url, QStringLiteral("/request"));
    url = appendingQueryItem(url, QStringLiteral("email"), email);
    url = appendingQueryItem(url, QStringLiteral("device_id"), AppConstants::deviceIdentifier());
    url = appendingQueryItem(url, QStringLiteral("os"), AppConstants::osVersionString());
    url = appendingQueryItem(url, QStringLiteral("info"), ODLSystemInfo().screensAndLanguagesJSON());
    const AccountRequest request = jsonRequest(url, "GET");
    log(LogLevel::info, QStringLiteral("login() - request.allHTTPHeaderFields: ") + headerText(request.request));
    // The id is taken before sending so that the reply handler can call finished(id) and remove
    // the entry that track adds.
    const quint64 id = nextRequestId();
    const RequestHandle sent = m_sender->performRequest(
        request, kRetries, std::nullopt, QStringLiteral("LoginResourceService.login()"),
        [this, id, completion = std::move(completion)](const AccountReply &reply) {
            finished(id);
            const std::optional<qint64> status =
                reply.response ? std::optional<qint64>(reply.response->statusCode) : std::nullopt;
            // A parsed answer wins even when the reply also carries an error, and both are passed
            // on. Only without an answer does an error show a dialog; with neither, the caller
            // gets no record and no error, and only a warning is logged.
            if (const auto record = reply.json ? LoginEmailResponse::fromJson(*reply.json) : std::nullopt) {
                restartUserInfoRefreshTimer();
                completion(record, reply.response, reply.error);
            } else if (reply.error) {
                log(LogLevel::error, QStringLiteral("login() - error: ") + reply.error->debugDescription);
                AppHelpers::showErrorDialog(reply.error, status, false, false);
                completion(std::nullopt, reply.response, reply.error);
            } else {
                log(LogLevel::warning, QStringLiteral("login() - response: ") + describe(reply.response));
                completion(std::nullopt, reply.response, std::nullopt);
            }
        });
    return track(id, sent);
}

LoginResourceService::RequestHandle LoginResourceService::loginViaCode(const QString &uuid, const QString &code,
                                                                       Completion<LoginConfirmResponse> completion)
{
    // The request id and code go as a compact JSON body, e.g. {"uuid":"…","code":"123456"}, in a
    // POST to /auth/request/code.
    AccountRequest request = jsonRequest(appendingPath(m_url, QStringLiteral("/request/code")), "POST");
    QJsonObject body;
    body.insert(QStringLiteral("uuid"), uuid);
    body.insert(QStringLiteral("code"), code);
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    log(LogLevel::info, QStringLiteral("loginViaCode() - request.allHTTPHeaderFields: ") + headerText(request.request));
    const quint64 id = nextRequestId();
    const RequestHandle sent = m_sender->performRequest(
        request, kRetries, std::nullopt, QStringLiteral("LoginResourceService.loginViaCode()"),
        [this, id, completion = std::move(completion)](const AccountReply &reply) {
            finished(id);
            const std::optional<qint64> status =
                reply.response ? std::optional<qint64>(reply.response->statusCode) : std::nullopt;
            if (const auto record = reply.json ? LoginConfirmResponse::fromJson(*reply.json) : std::nullopt) {
                restartUserInfoRefreshTimer();
                completion(record, reply.response, reply.error);
                return;
            }
            if (reply.error) {
                log(LogLevel::error, QStringLiteral("loginViaCode() - error: ") + reply.error->debugDescription);
                AppHelpers::showErrorDialog(reply.error, status, false, false);
                completion(std::nullopt, reply.response, reply.error);
                return;
            }
            // A refusal the server explains with both "error" and "message" texts becomes an
            // AlertError passed to the caller without a dialog; if either is missing, the reply
            // falls through to the warning below.
            const auto errorText = reply.json ? JsonMembers::text(*reply.json, u"error") : std::nullopt;
            const auto message = reply.json ? JsonMembers::text(*reply.json, u"message") : std::nullopt;
            if (errorText && message) {
                const AlertError refused = AlertError::from(ODLStringError{errorText, message});
                log(LogLevel::error, QStringLiteral("loginViaCode() - error: ") + refused.debugDescription);
                completion(std::nullopt, reply.response, refused);
                return;
            }
            log(LogLevel::warning, QStringLiteral("loginViaCode() - response: ") + describe(reply.response));
            completion(std::nullopt, reply.response, std::nullopt);
        });
    return track(id, sent);
}

LoginResourceService::RequestHandle LoginResourceService::checkLoginViaLink(const QString &uuid,
                                                                            Completion<LoginConfirmResponse> completion)
{
    // Sends the request id as a query item of a GET to /auth/request/wait.
    QUrl url = appendingPath(m_url, QStringLiteral("/request/wait"));
    url = appendingQueryItem(url, QStringLiteral("uuid"), uuid);
    const AccountRequest request = jsonRequest(url, "GET");
    log(LogLevel::info,
        QStringLiteral("checkLoginViaLink() - request.allHTTPHeaderFields: ") + headerText(request.request));
    const quint64 id = nextRequestId();
    const RequestHandle sent = m_sender->performRequest(
        request, kRetries, std::nullopt, QStringLiteral("LoginResourceService.checkLoginViaLink()"),
        [this, id, completion = std::move(completion)](const AccountReply &reply) {
            finished(id);
            if (const auto record = reply.json ? LoginConfirmResponse::fromJson(*reply.json) : std::nullopt) {
                restartUserInfoRefreshTimer();
                completion(record, reply.response, reply.error);
            } else if (reply.error) {
                log(LogLevel::error, QStringLiteral("checkLoginViaLink() - error: ") + reply.error->debugDescription);
                completion(std::nullopt, reply.response, reply.error);
            } else {
                log(LogLevel::error, QStringLiteral("checkLoginViaLink() - response: ") + describe(reply.response));
                completion(std::nullopt, reply.response, std::nullopt);
            }
        });
    return track(id, sent);
}

void LoginResourceService::discardableResultRefreshUserInfo()
{
    // The periodic schedule and start() come through here: always forced and with no completion to
    // call.
    refreshUserInfo(QStringLiteral("LoginResourceService.discardableResultRefreshUserInfo()"), true);
}

void LoginResourceService::refreshUserInfo(const QString &caller, bool ignoreDebounceTime, RefreshCompletion completion)
{
    // finish makes the completion optional: an empty one is simply not called.
    const auto finish = [completion](const std::optional<AlertError> &error) {
        if (completion)
            completion(error);
    };
    log(LogLevel::info,
        kRefresh + QStringLiteral("caller: %1 - ignoreDebounceTime: %2")
                       .arg(caller, ignoreDebounceTime ? QStringLiteral("true") : QStringLiteral("false")));
    const QDateTime now = m_scheduler.now();
    // The interval in seconds with one decimal, used only in log lines.
    const QString debounce = QString::number(double(kUserInfoRefreshInterval.count()), 'f', 1);
    // With a 60-second interval, an unforced call 59 999 ms after the last stamp is skipped and
    // one at 60 000 ms goes on; without any stamp, nothing is skipped.
    if (ignoreDebounceTime) {
        log(LogLevel::info,
            kRefresh + QStringLiteral("* forced (ignoring %1 seconds debounce) - caller: %2").arg(debounce, caller));
    } else if (m_lastUserInfoRefreshDate &&
               m_lastUserInfoRefreshDate->msecsTo(now) < qint64(kUserInfoRefreshInterval.count()) * 1000) {
        // A stamp in the future counts as recent too.
        log(LogLevel::info,
            kRefresh + QStringLiteral("* skipped (last call < %1 seconds - caller: %2").arg(debounce, caller));
        // A skipped call still completes, without an error, but later from the scheduler rather
        // than inside this call.
        m_scheduler.after(std::chrono::milliseconds(0), this, [finish] { finish(std::nullopt); });
        return;
    }
    // Stamped before anything can fail, so that failing attempts also hold off unforced ones.
    m_lastUserInfoRefreshDate = now;
    // An empty hook counts as internet available; offline, the call ends without an error and the
    // stamp already set still holds off unforced calls.
    if (m_internetAvailable && !m_internetAvailable()) {
        log(LogLevel::error, kRefresh + errorDescription(ODLLocalizedError::networkError));
        m_scheduler.after(std::chrono::milliseconds(0), this, [finish] { finish(std::nullopt); });
        return;
    }
    // The request carries the stored token, which is known once the keyring has answered. It leaves
    // from the event loop, so that a launch step asking for it does not wait for the network stack.
    const quint64 generation = m_generation;
    m_tokens.whenLoaded(this, [this, generation, finish] {
        QMetaObject::invokeMethod(
            this, [this, generation, finish] { sendUserInfoRequest(generation, finish); }, Qt::QueuedConnection);
    });
}

void LoginResourceService::endAccountRequests()
{
    // The generation is raised before anything is cancelled, so refreshes still waiting for the
    // token store or the event loop are dropped when they arrive.
    ++m_generation;
    log(LogLevel::info, QStringLiteral("LoginResourceService.endAccountRequests() - ending %1 request(s) in flight")
                            .arg(m_inFlight.size()));
    // The list is swapped out first, so finished() calls set off while cancelling find nothing to
    // erase and the loop runs over a stable copy. Each onEnded runs later from the event loop, not
    // inside this loop.
    const std::vector<InFlight> ended = std::exchange(m_inFlight, {});
    for (const InFlight &request : ended) {
        request.request->cancel();
        if (request.onEnded)
            QTimer::singleShot(0, this, request.onEnded);
    }
}

// onEnded is kept only for endAccountRequests; the handle is returned unchanged to the caller.
LoginResourceService::RequestHandle LoginResourceService::track(quint64 id, RequestHandle request,
                                                                std::function<void()> onEnded)
{
    m_inFlight.push_back(InFlight{id, request, std::move(onEnded)});
    return request;
}

void LoginResourceService::finished(quint64 id)
{
    // An id not in the list, as after endAccountRequests emptied it, is ignored.
    std::erase_if(m_inFlight, [id](const InFlight &request) { return request.id == id; });
}

void LoginResourceService::sendUserInfoRequest(quint64 generation, RefreshCompletion completion)
{
    // Logged out meanwhile: nothing of the earlier account goes out or comes back.
    if (generation != m_generation) {
        log(LogLevel::info, kRefresh + QStringLiteral("dropped, the account changed before it was sent"));
        completion(std::nullopt);
        return;
    }
    QUrl url = appendingPath(m_backendBaseURL, QStringLiteral("/users/info"));
    url = appendingQueryItem(url, QStringLiteral("api_version"), QStringLiteral("2"));
    url = appendingQueryItem(url, QStringLiteral("device_id"), AppConstants::deviceIdentifier());
    url = appendingQueryItem(url, QStringLiteral("os"), AppConstants::osVersionString());
    url = appendingQueryItem(url, QStringLiteral("app"), AppConstants::apiAppIdentifier());
    url = appendingQueryItem(url, QStringLiteral("info"), ODLSystemInfo().screensAndLanguagesJSON());
    // A URL without a host, as from an empty base URL, is not sent; the caller gets the invalid
    // URL error and nothing is tracked.
    if (!url.isValid() || url.host().isEmpty()) {
        log(LogLevel::error, kRefresh + QStringLiteral("Invalid URL"));
        completion(AlertError::from(ODLLocalizedError::invalidUrlError));
        return;
    }
    // Unlike the login requests, this one carries the stored token when there is one.
    AccountRequest request = jsonRequest(url, "GET");
    // No token, no header: an empty "Bearer " is never sent.
    if (const auto token = m_tokens.getToken(); token && !token->isEmpty())
        request.request.setRawHeader("Authorization", QByteArrayLiteral("Bearer ") + token->toUtf8());
    log(LogLevel::info, kRefresh + QStringLiteral("request.allHTTPHeaderFields: ") + headerText(request.request));
    const quint64 id = nextRequestId();
    const RequestHandle sent = m_sender->performRequest(
        request, kRetries, std::nullopt, QStringLiteral("LoginResourceService.refreshUserInfo()"),
        [this, id, generation, completion](const AccountReply &reply) {
            finished(id);
            // A reply that arrives after endAccountRequests is discarded without touching flags,
            // targets or the token.
            if (generation != m_generation) {
                log(LogLevel::info, kRefresh + QStringLiteral("reply dropped, the account changed on its way"));
                completion(std::nullopt);
                return;
            }
            // Any JSON body is applied, even when an error came with it; only without JSON is the
            // error passed on.
            if (!reply.json) {
                if (reply.error) {
                    log(LogLevel::error, kRefresh + QStringLiteral("error: ") + reply.error->debugDescription);
                    completion(reply.error);
                } else {
                    log(LogLevel::warning, kRefresh + QStringLiteral("response: ") + describe(reply.response));
                    completion(std::nullopt);
                }
                return;
            }
            applyUserInfo(*reply.json);
            completion(std::nullopt);
        });
    // Ended by a logout: the caller still hears back, without an error.
    track(id, sent, [completion] { completion(std::nullopt); });
}

// Each section is handled on its own: a missing or unreadable one is logged and leaves what was
// set before, while the others still apply. Empty target hooks are skipped, but the log still
// reports the update.
void LoginResourceService::applyUserInfo(const QJsonObject &reply)
{
    if (const auto flags = JsonMembers::object(reply, u"flags")) {
        // The flags object replaces the stored one as a whole.
        m_flags = *flags;
        log(LogLevel::info, kRefresh + QStringLiteral("Updated flags: ") + compact(*flags));
    } else {
        log(LogLevel::warning, kRefresh + QStringLiteral("No 'flags' found in response"));
    }

    if (const auto ai = JsonMembers::object(reply, u"ai")) {
        if (const auto models = UserInfoLists::aiModels(ai->value(u"models"))) {
            if (m_targets.setAIModels)
                m_targets.setAIModels(*models);
            log(LogLevel::info, kRefresh + QStringLiteral("Updated AI models: ") + compact(*models));
        } else {
            log(LogLevel::warning, kRefresh + QStringLiteral("No 'models' found in AI response"));
        }
        if (const auto servers = UserInfoLists::aiServers(ai->value(u"servers"))) {
            if (m_targets.setAIServers)
                m_targets.setAIServers(*servers);
            log(LogLevel::info, kRefresh + QStringLiteral("Updated AI servers: ") + compact(*servers));
        } else {
            log(LogLevel::warning, kRefresh + QStringLiteral("No 'servers' found in AI response"));
        }
    } else {
        log(LogLevel::error, kRefresh + QStringLiteral("'ai' section missing in response"));
    }

    if (const auto balancers = UserInfoLists::balancers(reply.value(u"balancers"))) {
        if (m_targets.setBalancers)
            m_targets.setBalancers(*balancers);
        log(LogLevel::info, kRefresh + QStringLiteral("Updated balancers: ") + compact(*balancers));
    } else {
        log(LogLevel::warning, kRefresh + QStringLiteral("No 'balancers' found in response"));
    }

    if (const auto user = JsonMembers::object(reply, u"user")) {
        if (const auto details = UserDetailsResponse::fromDict(*user)) {
            log(LogLevel::info, kRefresh + QStringLiteral("Updated user details: ") + details->description());
            emit userDetailsReceived(*details);
        } else {
            log(LogLevel::warning, kRefresh + QStringLiteral("Unable to parse 'user' data into UserDetailsResponse"));
        }
        if (const auto token = JsonMembers::text(*user, u"token")) {
            // A "token" text in the user section replaces the stored token, which the next refresh
            // sends as its Bearer header.
            m_tokens.setToken(*token);
            log(LogLevel::info, kRefresh + QStringLiteral("Updated user token: <privatized>"));
        } else {
            log(LogLevel::warning, kRefresh + QStringLiteral("No 'token' found in user data"));
        }
    } else {
        log(LogLevel::error, kRefresh + QStringLiteral("'user' section missing in response"));
    }
}
