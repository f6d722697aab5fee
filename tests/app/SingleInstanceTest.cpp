#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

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
    const QString name = dir.path() + QStringLiteral("/ordella.sock");
    SingleInstance first(name);
    ASSERT_EQ(startAndWait(first), true);
    EXPECT_TRUE(first.isListening());
    QSignalSpy reopen(&first, &SingleInstance::reopenRequested);

    SingleInstance second(name);
    EXPECT_EQ(startAndWait(second), false);
    EXPECT_FALSE(second.isListening());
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
    qputenv("XDG_CONFIG_HOME", config);
}

} // namespace
