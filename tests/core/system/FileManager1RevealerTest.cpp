// Against the session bus of the desktop session; skipped without one.
#include "platform/dbus/FileManager1Revealer.h"
#include "testlib/SessionRequirement.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Stands in for the file manager: records what it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;

public slots:
    void ShowItems(const QStringList &uris, const QString &) { shown += uris; }
};

bool sessionBus()
{
    return QDBusConnection::sessionBus().isConnected();
}

} // namespace

TEST(FileManager1RevealerTest, AsksTheFileManagerToShowTheFile)
{
    if (!sessionBus())
        ORDELLA_SKIP_WITHOUT_SESSION("no session bus");
    QDBusConnection bus = QDBusConnection::sessionBus();
    FakeFileManager manager;
    ASSERT_TRUE(
        bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager, QDBusConnection::ExportAllSlots));
    if (!bus.registerService(QStringLiteral("org.freedesktop.FileManager1"))) {
        bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
        GTEST_SKIP() << "a file manager already owns the name";
    }
    QStringList folders;
    FileManager1Revealer revealer([&](const QString &folder) { folders.append(folder); });
    revealer.revealFile(QStringLiteral("/tmp/some folder/rec 1.caf"));
    QTRY_COMPARE_WITH_TIMEOUT(manager.shown.size(), 1, 5000);
    EXPECT_EQ(manager.shown[0], QUrl::fromLocalFile(QStringLiteral("/tmp/some folder/rec 1.caf")).toString());
    QTest::qWait(100);
    EXPECT_TRUE(folders.isEmpty());
    bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
}

TEST(FileManager1RevealerTest, OpensTheFolderWhenNoFileManagerAnswers)
{
    // Without a session bus at all the folder opens at once.
    if (sessionBus() &&
        QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.FileManager1")))
        GTEST_SKIP() << "a file manager runs on this bus";
    QStringList folders;
    FileManager1Revealer revealer([&](const QString &folder) { folders.append(folder); });
    revealer.revealFile(QStringLiteral("/tmp/some folder/rec 1.caf"));
    QTRY_COMPARE_WITH_TIMEOUT(folders.size(), 1, 8000);
    EXPECT_EQ(folders[0], QStringLiteral("/tmp/some folder"));
}

#include "FileManager1RevealerTest.moc"
