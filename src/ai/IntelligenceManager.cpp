/*
 * Keeps the AI server and model lists, loaded from and saved to two files in the configured
 * folder, and turns completion requests into CompletionTask objects that are either started on a
 * server list or failed at once. The constructor reads both files and writes back any that did not
 * load. Each setter replaces a list, emits its change signal and rewrites the file; the JSON
 * setters decode first and drop undecodable elements. A preset completion resolves its model, then
 * asks serversWithModel for matching servers, which may trigger one user-information refresh
 * before answering; a prompt-id completion goes straight to the whole server list.
 */
#include "ai/IntelligenceManager.h"

#include "ai/CodableHelpers.h"
#include "ai/CompletionTask.h"

#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/alerts/ErrorAlerts.h"
#include "core/store/IntelligencePreset.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

void logInfo(const QString &message)
{
    LogManager::shared().log(LogLevel::info, message);
}

// Joins each item's description() between brackets, so two servers give "[a, b]" and an empty list
// gives "[]".
template <typename T> QString dump(const QList<T> &items)
{
    QStringList parts;
    for (const T &item : items)
        parts.append(item.description());
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Decodes the array element by element, keeping order; an element that is not an object, or whose
// fromJson result holds the QString alternative, is logged and skipped, so one bad entry leaves
// the rest of the list intact.
template <typename T> QList<T> decodeElements(const QJsonArray &array, const QString &what)
{
    QList<T> items;
    for (const QJsonValue &value : array) {
        auto decoded = T::fromJson(value.toObject());
        // toObject() on a non-object yields an empty object, so the isObject() check rejects such
        // an element even when that empty object decodes.
        if (!value.isObject() || std::holds_alternative<QString>(decoded)) {
            LogManager::shared().log(LogLevel::warning,
                                     QStringLiteral("IntelligenceManager - skipping an undecodable ") + what);
            continue;
        }
        items.append(std::get<T>(std::move(decoded)));
    }
    return items;
}

} // namespace

// Delegates with a default Configuration, whose empty folder and appIdentifier the other
// constructor replaces with the application defaults.
IntelligenceManager::IntelligenceManager(TokenProvider tokenProvider, UserInfoRefresh refreshUserInfo, QObject *parent)
    : IntelligenceManager(std::move(tokenProvider), std::move(refreshUserInfo), Configuration(), parent)
{
}

IntelligenceManager::IntelligenceManager(TokenProvider tokenProvider, UserInfoRefresh refreshUserInfo,
                                         Configuration configuration, QObject *parent)
    : QObject(parent), m_tokenProvider(std::move(tokenProvider)), m_refreshUserInfo(std::move(refreshUserInfo)),
      m_configuration(std::move(configuration))
{
    if (m_configuration.folder.isEmpty())
        m_configuration.folder = AppConstants::appSupportFolder();
    if (m_configuration.appIdentifier.isEmpty())
        m_configuration.appIdentifier = AppConstants::apiAppIdentifier();
    m_alertPresenter = [](const AlertError &error, std::optional<qint64> statusCode, bool showEvenIfRepeated) {
        AppHelpers::showErrorDialog(error, statusCode, showEvenIfRepeated, false);
    };
    // Redirects would carry the token elsewhere: a 3xx is judged, never followed.
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

    // A list read whole is not written back, so that a launch that changes nothing writes nothing; a
    // missing or damaged file is replaced by the empty list it counts as.
    bool loaded = false;
    m_servers = CodableHelpers::retrieveArray<AIServerItem>(serverItemsPath(), &loaded);
    if (!loaded)
        CodableHelpers::persistArray(m_servers, serverItemsPath());
    m_models = CodableHelpers::retrieveArray<AIModelItem>(modelItemsPath(), &loaded);
    if (!loaded)
        CodableHelpers::persistArray(m_models, modelItemsPath());
    logInfo(QStringLiteral("IntelligenceManager.init() - aiServerItems: ") + dump(m_servers));
    logInfo(QStringLiteral("IntelligenceManager.init() - aiModelItems : ") + dump(m_models));
}

IntelligenceManager::~IntelligenceManager() = default;

void IntelligenceManager::setAlertPresenter(AlertPresenter presenter)
{
    m_alertPresenter = std::move(presenter);
}

QString IntelligenceManager::serverItemsPath() const
{
    return QDir(m_configuration.folder).filePath(QString::fromLatin1(kServerItemsFile));
}

QString IntelligenceManager::modelItemsPath() const
{
    return QDir(m_configuration.folder).filePath(QString::fromLatin1(kModelItemsFile));
}

void IntelligenceManager::setAIServerItems(const QList<AIServerItem> &items)
{
    // Listeners of aiServerItemsChanged run before the file is rewritten, and they already see the
    // new list through aiServerItems().
    m_servers = items;
    emit aiServerItemsChanged();
    CodableHelpers::persistArray(m_servers, serverItemsPath());
}

void IntelligenceManager::setAIModelItems(const QList<AIModelItem> &items)
{
    m_models = items;
    emit aiModelItemsChanged();
    CodableHelpers::persistArray(m_models, modelItemsPath());
}

void IntelligenceManager::setAIServerItemsFromJson(const QJsonArray &servers)
{
    setAIServerItems(decodeElements<AIServerItem>(servers, QStringLiteral("server")));
}

void IntelligenceManager::setAIModelItemsFromJson(const QJsonArray &models)
{
    setAIModelItems(decodeElements<AIModelItem>(models, QStringLiteral("model")));
}

std::optional<QString> IntelligenceManager::defaultModel() const
{
    // The first model item's model: with models listed as X then Y the result is X, and with no
    // model items it is nullopt.
    if (m_models.isEmpty())
        return std::nullopt;
    return m_models.first().model;
}

QList<AIServerItem> IntelligenceManager::filteredServers(const QString &model) const
{
    QList<AIServerItem> servers;
    for (const AIServerItem &server : m_servers) {
        if (server.serves(model))
            servers.append(server);
    }
    return servers;
}

void IntelligenceManager::serversWithModel(const QString &model, std::function<void(const QList<AIServerItem> &)> done)
{
    const QList<AIServerItem> servers = filteredServers(model);
    // When some server matches, or no refresh function was given, done runs synchronously with the
    // result, which may be empty. Otherwise one refresh is requested with the debounce ignored,
    // and the filter runs again once it finishes; if the manager was destroyed meanwhile, the
    // QPointer check means done is never called.
    if (!servers.isEmpty() || !m_refreshUserInfo) {
        done(servers);
        return;
    }
    QPointer<IntelligenceManager> self(this);
    m_refreshUserInfo(QStringLiteral("IntelligenceManager.serversWithModel()"), true,
                      [self, model, done = std::move(done)] {
                          if (!self)
                              return;
                          done(self->filteredServers(model));
                      });
}

std::shared_ptr<CompletionTask> IntelligenceManager::textCompletionWithPreset(const QString &text,
                                                                              const IntelligencePreset &preset,
                                                                              CompletionHandler handler)
{
    // An unset preset model falls back to defaultModel(), then to an empty string; a preset model
    // that is set to an empty string is kept as it is.
    QString model = preset.model().value_or(QString());
    if (!preset.model())
        model = defaultModel().value_or(QString());
    // The preset's prompt is the user's own text: only its id goes to the log.
    const std::optional<QUuid> uuid = preset.uuid();
    logInfo(QStringLiteral("IntelligenceManager.textCompletionWithPreset() - enabledPreset: ") +
            (uuid ? uuid->toString(QUuid::WithoutBraces).toUpper() : QStringLiteral("nil")));
    logInfo(QStringLiteral("IntelligenceManager.textCompletionWithPreset() - model: ") + model);

    const QJsonObject body{{QStringLiteral("prompt"), preset.prompt().value_or(QString())},
                           {QStringLiteral("text"), text},
                           {QStringLiteral("model"), model}};
    auto task = std::make_shared<CompletionTask>(
        *this, CompletionTask::Kind::preset, QJsonDocument(body).toJson(QJsonDocument::Compact), std::move(handler));
    // The lambda owns a shared_ptr to the task, which keeps it alive through a pending refresh
    // even if the caller drops the returned pointer; the lambda may also run before this function
    // returns, when servers already match.
    serversWithModel(model, [task](const QList<AIServerItem> &servers) {
        // A task cancelled while the refresh was pending is neither failed nor started.
        if (task->isCancelled())
            return;
        if (servers.isEmpty()) {
            task->fail(AICompletionError::of(AICompletionError::Kind::noServersAvailableForModel));
            return;
        }
        logInfo(QStringLiteral("IntelligenceManager.textCompletionWithPreset() - serversWithModel: ") + dump(servers));
        logInfo(QStringLiteral("IntelligenceManager.textCompletionWithPreset() - requestBody: <privatized>"));
        task->start(servers);
    });
    return task;
}

std::shared_ptr<CompletionTask> IntelligenceManager::textCompletionWithPromptId(const AICompletionPromptId &request,
                                                                                CompletionHandler handler)
{
    auto task = std::make_shared<CompletionTask>(
        *this, CompletionTask::Kind::promptId,
        QJsonDocument(request.requestDictionary()).toJson(QJsonDocument::Compact), std::move(handler));
    logInfo(QStringLiteral("IntelligenceManager.textCompletionWithPromptId() - requestBody: <privatized>"));
    // Unlike the preset path, no model filter or refresh applies: every known server is offered in
    // list order, and an empty list fails the task with noResult before the task is returned.
    if (m_servers.isEmpty())
        task->fail(AICompletionError::of(AICompletionError::Kind::noResult));
    else
        task->start(m_servers);
    return task;
}
