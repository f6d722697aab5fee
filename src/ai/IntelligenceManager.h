#pragma once

#include "ai/AICompletionError.h"
#include "ai/AICompletionPromptId.h"
#include "ai/AIModelItem.h"
#include "ai/AIServerItem.h"

#include "core/alerts/AlertError.h"

#include <QJsonArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class CompletionTask;
class IntelligencePreset;

// The one client of the AI servers: keeps the server and model lists the user information hands
// out (and their files, so they survive a restart) and runs completions, trying the servers one
// after another until one answers. Main thread only; nothing blocks.
class IntelligenceManager : public QObject {
    Q_OBJECT

public:
    // The account token, read anew before each request; nullopt while nobody is logged in.
    using TokenProvider = std::function<std::optional<QString>()>;
    // Refreshes the user information (which hands new lists to the setters below), then calls `done`.
    using UserInfoRefresh =
        std::function<void(const QString &caller, bool ignoreDebounceTime, std::function<void()> done)>;
    // Shows a server's error reply to the user (preset completions only).
    using AlertPresenter =
        std::function<void(const AlertError &error, std::optional<qint64> statusCode, bool showEvenIfRepeated)>;

    struct Outcome {
        std::optional<QString> completion; // set on success, whatever its length
        std::optional<AICompletionError> error;
        bool alertShown = false; // the failure has already been shown to the user
    };
    using CompletionHandler = std::function<void(const Outcome &)>;

    struct Configuration {
        QString folder;                            // where the list files live; empty: the app support folder
        std::chrono::milliseconds timeout{60'000}; // per request, without progress
        QString appIdentifier;                     // the "app" query item; empty: the application's own
    };

    static constexpr const char *kServerItemsFile = "AIServerItems";
    static constexpr const char *kModelItemsFile = "AIModelItems";

    // Loads both list files (writing each back at once, so a missing file becomes "[]").
    IntelligenceManager(TokenProvider tokenProvider, UserInfoRefresh refreshUserInfo, QObject *parent = nullptr);
    IntelligenceManager(TokenProvider tokenProvider, UserInfoRefresh refreshUserInfo, Configuration configuration,
                        QObject *parent = nullptr);
    ~IntelligenceManager() override;

    // Default: a toast through AppHelpers::showErrorDialog.
    void setAlertPresenter(AlertPresenter presenter);
    // The network's state, which tells an offline failure from a server that cannot be reached (absent:
    // available).
    void setNetworkAvailable(std::function<bool()> networkAvailable)
    {
        m_networkAvailable = std::move(networkAvailable);
    }
    bool networkAvailable() const { return !m_networkAvailable || m_networkAvailable(); }

    const QList<AIServerItem> &aiServerItems() const { return m_servers; }
    const QList<AIModelItem> &aiModelItems() const { return m_models; }
    // Each write publishes the list, then rewrites its file in full.
    void setAIServerItems(const QList<AIServerItem> &items);
    void setAIModelItems(const QList<AIModelItem> &items);
    // The user information's "ai"."servers" / "ai"."models" arrays; an element that does not
    // decode is skipped with a warning.
    void setAIServerItemsFromJson(const QJsonArray &servers);
    void setAIModelItemsFromJson(const QJsonArray &models);

    // Completions. The handler runs once, on the main thread, unless the returned task is cancelled
    // first; cancelling aborts the request under way.
    std::shared_ptr<CompletionTask> textCompletionWithPreset(const QString &text, const IntelligencePreset &preset,
                                                             CompletionHandler handler);
    std::shared_ptr<CompletionTask> textCompletionWithPromptId(const AICompletionPromptId &request,
                                                               CompletionHandler handler);

    // The servers offering the model, in list order; when none does, after one forced refresh of the
    // user information. Empty when still none does.
    void serversWithModel(const QString &model, std::function<void(const QList<AIServerItem> &)> done);
    std::optional<QString> defaultModel() const;

    QString serverItemsPath() const;
    QString modelItemsPath() const;

signals:
    void aiServerItemsChanged();
    void aiModelItemsChanged();

private:
    friend class CompletionTask;

    QList<AIServerItem> filteredServers(const QString &model) const;

    TokenProvider m_tokenProvider;
    UserInfoRefresh m_refreshUserInfo;
    AlertPresenter m_alertPresenter;
    std::function<bool()> m_networkAvailable;
    Configuration m_configuration;
    // A child, so that the object tree shows the requests in flight.
    QNetworkAccessManager m_network{this};
    QList<AIServerItem> m_servers;
    QList<AIModelItem> m_models;
};
