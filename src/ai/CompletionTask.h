#pragma once

#include "ai/AIServerItem.h"
#include "ai/IntelligenceManager.h"
#include "ai/ReplyJudgement.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPointer>

#include <memory>

// One completion call: walks its own copy of the server list, one request at a time.
class CompletionTask : public std::enable_shared_from_this<CompletionTask> {
public:
    enum class Kind { preset, promptId };

    CompletionTask(IntelligenceManager &manager, Kind kind, QByteArray body,
                   IntelligenceManager::CompletionHandler handler);

    // Aborts the request under way; the handler is not called afterwards.
    void cancel();
    bool isCancelled() const { return m_cancelled; }

    void start(const QList<AIServerItem> &servers);
    // Ends the call at once (before any server was tried).
    void fail(const AICompletionError &error);

private:
    void attempt(int index);
    void handleReply(int index, QNetworkReply *reply);
    void next(int index, const AICompletionError &errorIfLast);
    void finish(IntelligenceManager::Outcome outcome, bool alreadyLogged = false);
    void showAlert(const AlertError &error, std::optional<qint64> statusCode, bool showEvenIfRepeated);
    bool isLast(int index) const { return index == m_servers.size() - 1; }

    QPointer<IntelligenceManager> m_manager;
    Kind m_kind;
    QByteArray m_body;
    IntelligenceManager::CompletionHandler m_handler;
    QList<AIServerItem> m_servers;
    QPointer<QNetworkReply> m_reply;
    bool m_cancelled = false;
    bool m_finished = false;
    bool m_alertShown = false;
};
