/*
 * Tests LoginItemHelper's autostart desktop entry in the real user config location. setLoginItem
 * writes or removes the file and returns an error value only on failure, isLoginItemEnabled reads
 * the entry back, and desktopEntry builds its text with escaped Icon and quoted Exec values. Each
 * test that writes the entry removes it again at the end, so later tests start with no entry.
 */
#include "app/LoginItemHelper.h"
#include "core/AppIcon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

TEST(LoginItemHelperTest, WritesAndRemovesTheAutostartEntry)
{
    const QString path = LoginItemHelper::autostartFilePath();
    EXPECT_EQ(path, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                        QStringLiteral("/autostart/ordella.desktop"));

    // nullopt means success; any value carries an error.
    ASSERT_EQ(LoginItemHelper::setLoginItem(true), std::nullopt);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_TRUE(LoginItemHelper::isLoginItemEnabled());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\nType=Application\nName=Ordella\n"));
    EXPECT_TRUE(text.contains("\nExec="));

    // Writing twice is harmless; removing twice too.
    EXPECT_EQ(LoginItemHelper::setLoginItem(true), std::nullopt);
    EXPECT_EQ(LoginItemHelper::setLoginItem(false), std::nullopt);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(LoginItemHelper::isLoginItemEnabled());
    // Removing an entry that is already gone still succeeds.
    EXPECT_EQ(LoginItemHelper::setLoginItem(false), std::nullopt);
}

// The entry names the application's icon, written as a file of the application's own that the
// session can read.
TEST(LoginItemHelperTest, TheEntryNamesTheApplicationsIcon)
{
    // Removing the icon first makes setLoginItem write it again, so the comparison below checks
    // this run's file.
    QFile::remove(LoginItemHelper::iconFilePath());
    ASSERT_EQ(LoginItemHelper::setLoginItem(true), std::nullopt);
    QFile entry(LoginItemHelper::autostartFilePath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString icon = LoginItemHelper::iconFilePath();
    EXPECT_TRUE(QFileInfo(icon).isAbsolute());
    EXPECT_TRUE(entry.readAll().contains("\nIcon=" + icon.toUtf8() + '\n'));
    const QImage written(icon);
    ASSERT_FALSE(written.isNull());
    // The saved file must match the application icon rendered at the same width, with both
    // compared in one pixel format.
    EXPECT_EQ(written.convertToFormat(QImage::Format_ARGB32),
              AppIcon::image(written.width()).convertToFormat(QImage::Format_ARGB32));
    LoginItemHelper::setLoginItem(false);
}

TEST(LoginItemHelperTest, IconPathsAreEscapedAsDesktopEntryValues)
{
    struct Case {
        QString icon;
        QByteArray line;
    };
    // A backslash is doubled and a line break is written as \n, so the value stays on one line and
    // the entry keeps exactly one Exec line.
    const Case cases[] = {
        {QStringLiteral("/home/me/.local/share/Ordella/ordella.png"),
         "\nIcon=/home/me/.local/share/Ordella/ordella.png\n"},
        {QStringLiteral("/home/my name/ordella.png"), "\nIcon=/home/my name/ordella.png\n"},
        {QStringLiteral("/home/a\\b/ordella.png"), "\nIcon=/home/a\\\\b/ordella.png\n"},
        // A line break in a home folder's name must not start a line of its own in the entry.
        {QStringLiteral("/home/x\nExec=/bin/evil/ordella.png"), "\nIcon=/home/x\\nExec=/bin/evil/ordella.png\n"},
    };
    for (const Case &c : cases) {
        const QByteArray entry = LoginItemHelper::desktopEntry(QStringLiteral("/usr/bin/ordella"), c.icon);
        EXPECT_TRUE(entry.contains(c.line)) << entry.toStdString();
        EXPECT_EQ(entry.count("\nExec="), 1) << entry.toStdString();
    }
    // Without an icon path, no Icon key is written.
    EXPECT_FALSE(LoginItemHelper::desktopEntry(QStringLiteral("/usr/bin/ordella")).contains("Icon="));
}

TEST(LoginItemHelperTest, AnEntryDisabledInPlaceCountsAsOff)
{
    ASSERT_EQ(LoginItemHelper::setLoginItem(true), std::nullopt);
    QFile file(LoginItemHelper::autostartFilePath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    // Appending Hidden=true to an existing entry makes it count as off even though the file
    // exists.
    file.write("Hidden=true\n");
    file.close();
    EXPECT_FALSE(LoginItemHelper::isLoginItemEnabled());
    LoginItemHelper::setLoginItem(false);
}

TEST(LoginItemHelperTest, FailuresAreReported)
{
    // A file where the autostart folder should be makes the write fail.
    const QString folder = QFileInfo(LoginItemHelper::autostartFilePath()).absolutePath();
    QFile::remove(LoginItemHelper::autostartFilePath());
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto error = LoginItemHelper::setLoginItem(true);
    EXPECT_TRUE(error.has_value());
    EXPECT_FALSE(LoginItemHelper::isLoginItemEnabled());
    // The blocking file is removed so later tests can create the folder again.
    QFile::remove(folder);
}

TEST(LoginItemHelperTest, ExecQuotesPathsWithReservedCharacters)
{
    struct Case {
        QString executable;
        QByteArray exec;
    };
    // Plain paths stay unquoted, a space forces double quotes and % is doubled even without
    // quotes. Inside quotes, a quote or dollar sign gets an escaping backslash, which value
    // escaping then doubles.
    const Case cases[] = {
        {QStringLiteral("/usr/bin/ordella"), "Exec=/usr/bin/ordella\n"},
        {QStringLiteral("/opt/My Apps/ordella"), "Exec=\"/opt/My Apps/ordella\"\n"},
        {QStringLiteral("/opt/100%/ordella"), "Exec=/opt/100%%/ordella\n"},
        {QStringLiteral("/opt/a\"b$/ordella"), "Exec=\"/opt/a\\\\\"b\\\\$/ordella\"\n"},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(LoginItemHelper::desktopEntry(c.executable).contains(c.exec)) << c.exec.toStdString();
}

} // namespace
