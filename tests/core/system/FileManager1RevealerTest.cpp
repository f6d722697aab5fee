// Each test on a D-Bus daemon of its own (dbus-daemon is part of the desktop session).
#include "platform/dbus/FileManager1Revealer.h"
#include "testlib/PrivateBus.h"
#include "testlib/SessionRequirement.h"

#include <QDBusConnection>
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

} // namespace

TEST(FileManager1RevealerTest, AsksTheFileManagerToShowTheFile)
{
    // On a bus of its own the file manager's name is free; the stand-in and the revealer each connect.
    PrivateBus bus;
    if (bus.address().isEmpty())
        ORDELLA_SKIP_WITHOUT_SESSION(bus.error().toStdString());
    QDBusConnection service = bus.connect(QStringLiteral("file-manager"));
    FakeFileManager manager;
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    QStringList folders;
    FileManager1Revealer revealer([&](const QString &folder) { folders.append(folder); },
                                  bus.connect(QStringLiteral("revealer")));
    revealer.revealFile(QStringLiteral("/tmp/some folder/rec 1.caf"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return manager.shown.size() == 1; }, 5000));
    ASSERT_EQ(manager.shown.size(), 1);
    EXPECT_EQ(manager.shown[0], QUrl::fromLocalFile(QStringLiteral("/tmp/some folder/rec 1.caf")).toString());
    QTest::qWait(100);
    EXPECT_TRUE(folders.isEmpty());
    service.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
}

TEST(FileManager1RevealerTest, OpensTheFolderWhenNoFileManagerAnswers)
{
    // On a bus of its own nobody owns the file manager's name (and none is started on demand).
    PrivateBus bus;
    if (bus.address().isEmpty())
        ORDELLA_SKIP_WITHOUT_SESSION(bus.error().toStdString());
    QStringList folders;
    FileManager1Revealer revealer([&](const QString &folder) { folders.append(folder); },
                                  bus.connect(QStringLiteral("revealer")));
    revealer.revealFile(QStringLiteral("/tmp/some folder/rec 1.caf"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return folders.size() == 1; }, 8000));
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(folders[0], QStringLiteral("/tmp/some folder"));
}

#include "FileManager1RevealerTest.moc"
