#include "app/SingleInstance.h"

#include "core/LogManager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace {
constexpr QByteArrayView kReopen = "reopen\n";
}

SingleInstance::SingleInstance(QString serverName, QObject *parent)
    : QObject(parent), m_serverName(std::move(serverName))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    const QString key = QString::number(::getuid()) + u'|' + qEnvironmentVariable("DISPLAY") + u'|' +
                        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return folder + QStringLiteral("/ordella-") + QString::fromLatin1(digest) + QStringLiteral(".sock");
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

void SingleInstance::start(std::function<void(bool isPrimary)> done)
{
    auto *socket = new QLocalSocket(this); // deleted below once it has answered
    auto finished = std::make_shared<bool>(false);
    connect(socket, &QLocalSocket::connected, this, [socket] { socket->write(kReopen.data(), kReopen.size()); });
    connect(socket, &QLocalSocket::bytesWritten, this, [socket, finished, done] {
        if (*finished || socket->bytesToWrite() > 0)
            return;
        *finished = true;
        socket->disconnectFromServer();
        socket->deleteLater();
        done(false);
    });
    connect(socket, &QLocalSocket::errorOccurred, this, [this, socket, finished, done](QLocalSocket::LocalSocketError) {
        if (*finished)
            return;
        *finished = true;
        socket->deleteLater();
        becomePrimary(done);
    });
    socket->connectToServer(m_serverName);
}

void SingleInstance::becomePrimary(const std::function<void(bool)> &done)
{
    // Nobody answered: a socket file left by a crashed instance is stale.
    QLocalServer::removeServer(m_serverName);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    if (!m_server->listen(m_serverName)) {
        LogManager::shared().log(LogLevel::error, QStringLiteral("SingleInstance.start() - cannot listen on ") +
                                                      m_serverName + QStringLiteral(": ") + m_server->errorString());
    }
    done(true);
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *peer = m_server->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
            // Only our own short request is understood; anything else is dropped with the peer.
            while (peer->canReadLine()) {
                const QByteArray line = peer->readLine(64);
                if (line == kReopen.toByteArray())
                    emit reopenRequested();
            }
            if (peer->bytesAvailable() > 64)
                peer->abort();
        });
    }
}
