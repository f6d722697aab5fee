#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// The shared backend emulator (account, transcription and AI servers) as a test fixture: started on
// free ports of 127.0.0.1 with a journal of its own, stopped with SIGTERM when the object goes.
//
//     BackendEmulator emulator;
//     ASSERT_TRUE(emulator.start({"--transcription-servers", "1"})) << emulator.failure();
//     qputenv("ORDELLA_BACKEND_URL", emulator.backendUrl().toString().toUtf8());
//     ... emulator.journal() ...
class BackendEmulator {
public:
    struct Server {
        QString role; // "transcription" or "ai"
        QString name; // "ts-1", "ai-1", ...
        QUrl url;
        bool online = true;
    };

    BackendEmulator();
    ~BackendEmulator();
    BackendEmulator(const BackendEmulator &) = delete;
    BackendEmulator &operator=(const BackendEmulator &) = delete;

    // Starts `ordella_backend.py --port 0 --journal <tmp> --quiet` plus `arguments` and waits (at
    // most 60 s) for its "ready" line. False with failure() set when it did not come up.
    bool start(const QStringList &arguments = {});
    void stop();
    QString failure() const { return m_failure; }

    QUrl backendUrl() const { return m_backendUrl; }
    QList<Server> servers() const { return m_servers; }

    // Every journaled request so far, in order of completion.
    QList<QJsonObject> journal() const;
    // The journaled requests of one endpoint ("auth_request", "user_info", "transcribe", ...).
    QList<QJsonObject> journal(const QString &endpoint) const;
    // Waits (at most `timeoutMs`) until the journal holds `count` requests of `endpoint`.
    bool waitForJournal(const QString &endpoint, int count, int timeoutMs = 20000) const;

    // The control interface: POST /_emulator/<path> with a JSON body; the reply object, or an
    // empty one when the request failed.
    QJsonObject control(const QString &path, const QJsonObject &body = {}) const;
    // GET /_emulator/info.
    QJsonObject info() const;
    // A server's fault ("offline", "http500@1", ...); an empty text clears it.
    bool setFault(const QString &server, const QString &fault) const;
    bool clickLink(const QString &uuid = QString()) const;

    QString journalPath() const;

private:
    QJsonObject request(const QByteArray &method, const QString &path, const QJsonObject &body) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    QUrl m_backendUrl;
    QList<Server> m_servers;
    QString m_failure;
};
