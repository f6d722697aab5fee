#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

// One Ordella per user session. The first process listens on a local socket; a later one sends
// "reopen" to it and steps aside, and the first brings its main window forward.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // `serverName`: a full socket path (see defaultServerName()).
    explicit SingleInstance(QString serverName, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Per user, display and settings folder, in $XDG_RUNTIME_DIR (else the temporary folder), so that
    // sessions with their own HOME (tests) or display never meet.
    static QString defaultServerName();

    // Asynchronous. `done(true)`: this process is the first and now listens; `done(false)`: another
    // instance answered and got the reopen request.
    void start(std::function<void(bool isPrimary)> done);

    bool isListening() const;

signals:
    void reopenRequested();

private:
    void becomePrimary(const std::function<void(bool)> &done);
    void onNewConnection();

    QString m_serverName;
    QLocalServer *m_server = nullptr; // child of this
};
