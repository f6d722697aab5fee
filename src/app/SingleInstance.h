#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

// One Ordella per user session. The process that holds the lock file beside the socket is the first:
// it listens on the socket; a later one (even one started at the same moment) finds the lock taken,
// sends "reopen" to the first and steps aside, and the first brings its main window forward. The
// socket lives in a folder only the user can enter, and the first answers only peers of its own user.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // `serverName`: a full socket path (see defaultServerName()).
    explicit SingleInstance(QString serverName, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Per user, display and settings folder, in a 0700 folder of $XDG_RUNTIME_DIR (else of the
    // temporary folder), so that sessions with their own HOME (tests) or display never meet.
    static QString defaultServerName();
    // How long a later process tries to reach a first one that holds the lock but does not listen yet.
    static constexpr int kConnectAttempts = 50;
    static constexpr int kConnectRetryMs = 100;

    // Asynchronous. `done(true)`: this process is the first and now listens; `done(false)`: another
    // instance answered and got the reopen request.
    void start(std::function<void(bool isPrimary)> done);

    bool isListening() const;

signals:
    void reopenRequested();

private:
    bool tryLock();
    void becomePrimary(const std::function<void(bool)> &done);
    void askPrimaryToReopen(const std::function<void(bool)> &done, int attemptsLeft);
    void onNewConnection();

    QString m_serverName;
    int m_lockFd = -1;
    bool m_lockUnavailable = false;
    QLocalServer *m_server = nullptr; // child of this
};
