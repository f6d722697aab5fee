/*
 * Exercises SingleInstance over real local sockets: the first start on a name reports primary and
 * listens, while a second start on that name reports not primary and makes the first emit
 * reopenRequested. A leftover file at the socket path or unrelated bytes on the socket change
 * nothing. defaultServerName must follow XDG_CONFIG_HOME and sit in a folder only the user can
 * enter, and a start that finds the lock file held steps aside.
 */
#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the event loop until start answers or 3 s pass; no answer gives nullopt, which fails the
// comparisons with both true and false.
std::optional<bool> startAndWait(SingleInstance &instance)
{
    std::optional<bool> primary;
    instance.start([&](bool isPrimary) { primary = isPrimary; });
    (void)QTest::qWaitFor([&] { return primary.has_value(); }, 3000);
    return primary;
}

TEST(SingleInstanceTest, ASecondInstanceAsksTheFirstToReopen)
{
    QTemporaryDir dir;
    // Each test uses its own temporary folder for the socket name, so tests never meet each
    // other's listeners.
    const QString name = dir.path() + QStringLiteral("/ordella.sock");
    SingleInstance first(name);
    ASSERT_EQ(startAndWait(first), true);
    EXPECT_TRUE(first.isListening());
    QSignalSpy reopen(&first, &SingleInstance::reopenRequested);

    SingleInstance second(name);
    EXPECT_EQ(startAndWait(second), false);
    EXPECT_FALSE(second.isListening());
    // The reopen request reaches the first over the socket after the second has already answered,
    // so it is awaited.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reopen.count() == 1; }, 3000));
}

TEST(SingleInstanceTest, AStaleSocketDoesNotBlockTheStart)
{
    QTemporaryDir dir;
    const QString name = dir.path() + QStringLiteral("/ordella.sock");
    {
        // A listener that goes away without cleaning up leaves its socket file behind.
        QLocalServer crashed;
        crashed.setSocketOptions(QLocalServer::UserAccessOption);
        ASSERT_TRUE(crashed.listen(name));
        crashed.close();
        // A regular file written at the path leaves the name taken when SingleInstance starts.
        QFile stale(name);
        stale.open(QIODevice::WriteOnly);
    }
    SingleInstance instance(name);
    EXPECT_EQ(startAndWait(instance), true);
    EXPECT_TRUE(instance.isListening());
}

TEST(SingleInstanceTest, OnlyTheReopenRequestIsUnderstood)
{
    QTemporaryDir dir;
    const QString name = dir.path() + QStringLiteral("/ordella.sock");
    SingleInstance first(name);
    ASSERT_EQ(startAndWait(first), true);
    QSignalSpy reopen(&first, &SingleInstance::reopenRequested);
    QLocalSocket other;
    other.connectToServer(name);
    ASSERT_TRUE(other.waitForConnected(2000));
    other.write("quit\nrm -rf /\n");
    other.flush();
    // A signal that must not come can't be awaited, so a fixed short wait gives the bytes time to
    // arrive.
    QTest::qWait(100);
    EXPECT_EQ(reopen.count(), 0);
}

TEST(SingleInstanceTest, SessionsWithTheirOwnSettingsGetTheirOwnSocket)
{
    const QString name = SingleInstance::defaultServerName();
    EXPECT_TRUE(name.endsWith(QStringLiteral(".sock")));
    EXPECT_TRUE(name.contains(QStringLiteral("/ordella-")));
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config + "-other");
    EXPECT_NE(SingleInstance::defaultServerName(), name);
    // The variable is put back so later tests see the original setting.
    qputenv("XDG_CONFIG_HOME", config);
}

// Two launches at the same moment: the one that got the lock may not listen yet when the other asks.
// The later one keeps asking and steps aside; it never becomes a second first one.
TEST(SingleInstanceTest, WhileAnotherHoldsTheLockALaterStartStepsAside)
{
    QTemporaryDir dir;
    const QString name = dir.path() + QStringLiteral("/ordella.sock");
    const int lock = ::open(QFile::encodeName(name + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(lock, 0);
    // Holding the exclusive lock on name + ".lock" plays an earlier launch that has the lock but
    // is not listening yet.
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    SingleInstance later(name);
    std::optional<bool> primary;
    later.start([&](bool isPrimary) { primary = isPrimary; });
    QLocalServer first;
    first.setSocketOptions(QLocalServer::UserAccessOption);
    // The first one starts listening only after the later one found nobody there.
    QTimer::singleShot(3 * SingleInstance::kConnectRetryMs, &first, [&] { first.listen(name); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return primary.has_value(); }, 10000));
    EXPECT_FALSE(*primary);
    EXPECT_FALSE(later.isListening());
    ::close(lock);
}

TEST(SingleInstanceTest, TheSocketFolderIsTheUsersAlone)
{
    const QString folder = QFileInfo(SingleInstance::defaultServerName()).absolutePath();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    // The permission bits must be exactly owner read, write and search, and the folder must belong
    // to the current user.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::getuid());
}

} // namespace
