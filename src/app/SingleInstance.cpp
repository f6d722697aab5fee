/*
 * Keeps one running instance per user, display and config folder, using an flock() lock file next
 * to a local socket. start() tries the lock; if it gets it, the event loop later makes this
 * process primary, listening on the socket. Without the lock, this process connects, sends a
 * reopen line to the running instance, and retries while that instance is not yet listening. The
 * primary accepts only peers with the same uid and emits reopenRequested() for each reopen line it
 * receives. The lock lives in m_lockFd for the object's lifetime and is released when the
 * descriptor closes.
 */
#include "app/SingleInstance.h"

#include "core/LogManager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The whole request including the newline, so the server can compare a read line against it byte
// for byte.
constexpr QByteArrayView kReopen = "reopen\n";
}

SingleInstance::SingleInstance(QString serverName, QObject *parent)
    : QObject(parent), m_serverName(std::move(serverName))
{
}

SingleInstance::~SingleInstance()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd); // releases the lock
}

namespace {
// A folder for the user alone: made 0700, and refused when someone else owns it.
QString privateSocketFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString folder = !runtime.isEmpty() && QDir(runtime).exists()
                               ? runtime + QStringLiteral("/ordella")
                               : QDir::tempPath() + QStringLiteral("/ordella-") + QString::number(::getuid());
    const QByteArray path = QFile::encodeName(folder);
    ::mkdir(path.constData(), 0700);
    struct stat info {};
    // lstat does not follow links, so a symlink at this path fails the folder check.
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        LogManager::shared().log(LogLevel::error, QStringLiteral("SingleInstance - ") + folder +
                                                      QStringLiteral(" is not a folder of this user, not using it"));
        return QString();
    }
    // An existing folder with looser permissions is narrowed to 0700.
    if ((info.st_mode & 0777) != 0700)
        ::chmod(path.constData(), 0700);
    return folder;
}
} // namespace

QString SingleInstance::defaultServerName()
{
    QString folder = privateSocketFolder();
    // When the private folder is refused, the runtime or temp folder itself is used.
    if (folder.isEmpty())
        folder = qEnvironmentVariable("XDG_RUNTIME_DIR", QDir::tempPath());
    // The uid, DISPLAY and config folder are hashed together and the first 16 hex digits of the
    // SHA-256 name the socket, so a different display or config folder gets its own instance.
    const QString key = QString::number(::getuid()) + u'|' + qEnvironmentVariable("DISPLAY") + u'|' +
                        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return folder + QStringLiteral("/ordella-") + QString::fromLatin1(digest) + QStringLiteral(".sock");
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

bool SingleInstance::tryLock()
{
    const QByteArray lockPath = QFile::encodeName(m_serverName + QStringLiteral(".lock"));
    // O_CLOEXEC keeps child processes from inheriting the descriptor and with it the lock.
    m_lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd < 0) {
        // Without a lock file the socket alone decides, as best it can.
        LogManager::shared().log(LogLevel::error, QStringLiteral("SingleInstance.start() - cannot open the lock ") +
                                                      QFile::decodeName(lockPath) + QStringLiteral(": ") +
                                                      QString::fromLocal8Bit(strerror(errno)));
        m_lockUnavailable = true;
        return false;
    }
    // LOCK_NB fails at once instead of waiting when another process holds the lock.
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0)
        return true;
    ::close(m_lockFd);
    // Closed on failure, so a later tryLock() starts fresh and the destructor has nothing to
    // close.
    m_lockFd = -1;
    return false;
}

void SingleInstance::start(std::function<void(bool isPrimary)> done)
{
    // The lock decides, not the socket: two processes started together cannot both take it.
    if (tryLock()) {
        // Queued, so done is called after start() returns, as it also is on the socket path.
        QMetaObject::invokeMethod(
            this, [this, done] { becomePrimary(done); }, Qt::QueuedConnection);
        return;
    }
    askPrimaryToReopen(done, kConnectAttempts);
}

void SingleInstance::askPrimaryToReopen(const std::function<void(bool)> &done, int attemptsLeft)
{
    auto *socket = new QLocalSocket(this); // deleted below once it has answered
    // Shared by both handlers so done runs once, whichever of bytesWritten or errorOccurred comes
    // first.
    auto finished = std::make_shared<bool>(false);
    connect(socket, &QLocalSocket::connected, this, [socket] { socket->write(kReopen.data(), kReopen.size()); });
    connect(socket, &QLocalSocket::bytesWritten, this, [socket, finished, done] {
        // bytesWritten can fire in pieces; the request counts as sent only when nothing is left to
        // write.
        if (*finished || socket->bytesToWrite() > 0)
            return;
        *finished = true;
        socket->disconnectFromServer();
        socket->deleteLater();
        // false: this process is not primary and leaves the reopening to the running instance.
        done(false);
    });
    connect(socket, &QLocalSocket::errorOccurred, this,
            [this, socket, finished, done, attemptsLeft](QLocalSocket::LocalSocketError) {
                if (*finished)
                    return;
                *finished = true;
                socket->deleteLater();
                // If the lock can now be taken, its holder has exited; when there is no lock file
                // at all, a failed connection alone makes this process primary.
                if (m_lockUnavailable || tryLock()) {
                    becomePrimary(done); // nobody else runs (any more)
                    return;
                }
                if (attemptsLeft <= 1) {
                    // Another instance holds the lock but does not answer; still never run a second one.
                    LogManager::shared().log(LogLevel::error,
                                             QStringLiteral("SingleInstance.start() - the running instance does "
                                                            "not answer on ") +
                                                 m_serverName);
                    done(false);
                    return;
                }
                // The first one is still starting: it listens in a moment.
                QTimer::singleShot(kConnectRetryMs, this,
                                   [this, done, attemptsLeft] { askPrimaryToReopen(done, attemptsLeft - 1); });
            });
    socket->connectToServer(m_serverName);
}

void SingleInstance::becomePrimary(const std::function<void(bool)> &done)
{
    // Nobody answered: a socket file left by a crashed instance is stale.
    QLocalServer::removeServer(m_serverName);
    m_server = new QLocalServer(this);
    // UserAccessOption restricts the socket file to this user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    // A failed listen is only logged; the process still runs as primary, and the lock still keeps
    // others out.
    if (!m_server->listen(m_serverName)) {
        LogManager::shared().log(LogLevel::error, QStringLiteral("SingleInstance.start() - cannot listen on ") +
                                                      m_serverName + QStringLiteral(": ") + m_server->errorString());
    }
    done(true);
}

void SingleInstance::onNewConnection()
{
    // Drains every pending connection, since one newConnection signal can stand for several.
    while (QLocalSocket *peer = m_server->nextPendingConnection()) {
        // Only this user's own processes may ask anything.
        ucred credentials{};
        socklen_t length = sizeof credentials;
        // SO_PEERCRED gives the uid the kernel recorded for the connecting process.
        if (::getsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
            credentials.uid != ::getuid()) {
            LogManager::shared().log(LogLevel::warning,
                                     QStringLiteral("SingleInstance - refused a connection from another user"));
            peer->abort();
            peer->deleteLater();
            continue;
        }
        // Accepted peers delete themselves when they disconnect.
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
            // Only our own short request is understood; anything else is dropped with the peer.
            while (peer->canReadLine()) {
                // readLine(64) returns at most 63 bytes, so a longer line arrives in pieces, none
                // equal to kReopen.
                const QByteArray line = peer->readLine(64);
                if (line == kReopen.toByteArray())
                    emit reopenRequested();
            }
            // After the loop no complete line is buffered; more than 64 such bytes closes the
            // peer.
            if (peer->bytesAvailable() > 64)
                peer->abort();
        });
    }
}
