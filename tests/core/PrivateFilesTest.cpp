#include "core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

unsigned modeOf(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

void makeFile(const QString &path, unsigned mode)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("private");
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// What an earlier version left readable to others becomes the user's alone; a link is neither
// changed nor followed, so a file outside the tree keeps its rights.
TEST(PrivateFilesTest, TightensFoldersAndFilesButNotWhatALinkPointsTo)
{
    QTemporaryDir root;
    QTemporaryDir outside;
    const QString data = root.filePath(QStringLiteral("Ordella"));
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/logs/old")));
    for (const QString &folder : {data, data + QStringLiteral("/logs"), data + QStringLiteral("/logs/old")})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    makeFile(data + QStringLiteral("/Persistence.sqlite"), 0644);
    makeFile(data + QStringLiteral("/logs/app_log.txt"), 0666);
    makeFile(data + QStringLiteral("/logs/old/ODL_logs.zip"), 0600);
    const QString foreign = outside.filePath(QStringLiteral("shared.txt"));
    makeFile(foreign, 0644);
    ASSERT_TRUE(QFile::link(foreign, data + QStringLiteral("/logs/link.txt")));

    EXPECT_EQ(PrivateFiles::tighten(data), 5);
    for (const QString &folder : {data, data + QStringLiteral("/logs"), data + QStringLiteral("/logs/old")})
        EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
    EXPECT_EQ(modeOf(data + QStringLiteral("/Persistence.sqlite")), 0600u);
    EXPECT_EQ(modeOf(data + QStringLiteral("/logs/app_log.txt")), 0600u);
    EXPECT_EQ(modeOf(data + QStringLiteral("/logs/old/ODL_logs.zip")), 0600u);
    EXPECT_EQ(modeOf(foreign), 0644u);

    EXPECT_EQ(PrivateFiles::tighten(data), 0); // nothing left to do
    EXPECT_EQ(PrivateFiles::tighten(root.filePath(QStringLiteral("missing"))), 0);
}

// Tightening only takes rights away: a folder or file the user made read-only (0555, 0500, 0444)
// never becomes writable, which would hide an unwritable recordings folder from the user.
TEST(PrivateFilesTest, NeverGrantsARightThatWasNotThere)
{
    QTemporaryDir root;
    const QString data = root.filePath(QStringLiteral("Ordella"));
    const QString locked = data + QStringLiteral("/locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    makeFile(data + QStringLiteral("/readonly.txt"), 0444);
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0500), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0555), 0);

    EXPECT_EQ(PrivateFiles::tighten(data), 2);
    EXPECT_EQ(modeOf(data), 0500u);
    EXPECT_EQ(modeOf(locked), 0500u);
    EXPECT_EQ(modeOf(data + QStringLiteral("/readonly.txt")), 0400u);
    ::chmod(QFile::encodeName(data).constData(), 0700);
    ::chmod(QFile::encodeName(locked).constData(), 0700);
}

// A folder the user chose and shares: only the entries that are ours change, the rest (and the
// folder itself) keep their rights, and a folder that is not ours is not entered.
TEST(PrivateFilesTest, OnlyWhatIsOursChangesInAFolderTheUserChose)
{
    QTemporaryDir root;
    const QString chosen = root.filePath(QStringLiteral("Shared"));
    ASSERT_TRUE(QDir().mkpath(chosen + QStringLiteral("/2025/01/02")));
    ASSERT_TRUE(QDir().mkpath(chosen + QStringLiteral("/Photos")));
    for (const QString &folder : {chosen, chosen + QStringLiteral("/2025"), chosen + QStringLiteral("/Photos")})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    makeFile(chosen + QStringLiteral("/2025/01/02/rec_1.caf"), 0644);
    makeFile(chosen + QStringLiteral("/Photos/holiday.jpg"), 0644);
    makeFile(chosen + QStringLiteral("/notes.txt"), 0644);

    const auto ours = [](const QString &path, bool isFolder) {
        return isFolder ? path.startsWith(QStringLiteral("2025")) : path.endsWith(QStringLiteral(".caf"));
    };
    PrivateFiles::tighten(chosen, false, ours);
    EXPECT_EQ(modeOf(chosen), 0755u);
    EXPECT_EQ(modeOf(chosen + QStringLiteral("/2025")), 0700u);
    EXPECT_EQ(modeOf(chosen + QStringLiteral("/2025/01/02/rec_1.caf")), 0600u);
    EXPECT_EQ(modeOf(chosen + QStringLiteral("/Photos")), 0755u);
    EXPECT_EQ(modeOf(chosen + QStringLiteral("/Photos/holiday.jpg")), 0644u);
    EXPECT_EQ(modeOf(chosen + QStringLiteral("/notes.txt")), 0644u);
}

} // namespace
