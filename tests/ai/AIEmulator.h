#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// The backend emulator on 127.0.0.1 (free ports), started for one test and stopped with it.
class AIEmulator {
public:
    static constexpr const char *kToken = "emulator-token-5f2c8e1a9b7d4c36";

    // `scenario`: the emulator's scenario object (empty: its defaults, two AI servers).
    explicit AIEmulator(const QJsonObject &scenario = {});
    ~AIEmulator();

    bool isRunning() const { return m_ready; }
    QString error() const { return m_error; }
    QUrl backend() const { return m_backend; }
    QUrl aiServer(const QString &name) const { return m_ai.value(name); }

    // Control interface; true on a 2xx.
    bool setFault(const QString &server, const QJsonValue &fault);
    bool setConfig(const QJsonObject &config);

    // One emulator for a whole test binary: faults cleared and the journal marked by each test.
    static AIEmulator &shared();
    static void stopShared();
    // Clears every AI server's fault and starts the journal afresh for the next test.
    void beginTest();

    // Journal lines since beginTest(), in order of completion; `endpoint` filters ("completions", "user_info").
    QList<QJsonObject> journal(const QString &endpoint = {}) const;
    // The user information's "ai" section, as the account side receives it.
    QJsonObject userInfoAI(const QString &token = QString::fromLatin1(kToken)) const;

    // A blocking request for the test's own use (not for the code under test).
    QByteArray request(const QByteArray &method, const QUrl &url, const QByteArray &body = {},
                       const QList<QPair<QByteArray, QByteArray>> &headers = {}, int *status = nullptr) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    bool m_ready = false;
    QString m_error;
    QUrl m_backend;
    QHash<QString, QUrl> m_ai;
    qsizetype m_journalMark = 0;
};
