#include "app/StartupHousekeeping.h"

#include "audio/RecordingPathHelper.h"
#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
QString logSince(qint64 offset)
{
    LogManager::shared().flush();
    QFile file(LogManager::shared().logFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    file.seek(offset);
    return QString::fromUtf8(file.readAll());
}

unsigned modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

// A file or folder (a path ending in "/") with the given mode, its missing parents made 0755.
void make(const QString &path, unsigned mode)
{
    const bool folder = path.endsWith(QLatin1Char('/'));
    const QString target = folder ? path.chopped(1) : path;
    const QString parent = QFileInfo(target).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder ? target : parent));
    if (!folder) {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), mode), 0);
}
} // namespace

// Recordings left without a history row are looked for in every recordings folder the application
// has used, not only the current one; they are kept.
TEST(StartupHousekeeping, LooksForUnnamedRecordingsInEveryRecordingsFolder)
{
    QTemporaryDir earlier;
    QTemporaryDir current;
    const QDateTime sessionStart = QDateTime::currentDateTime();
    const auto make = [&](const QTemporaryDir &root, const QString &relative) {
        const QString path = root.filePath(relative);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.flush();
        EXPECT_TRUE(file.setFileTime(sessionStart.addSecs(-3600), QFileDevice::FileModificationTime));
        return path;
    };
    const QString inEarlier = make(earlier, QStringLiteral("2025/01/02/rec_20250102-111111-000.caf"));
    const QString inCurrent = make(current, QStringLiteral("2025/02/03/rec_20250203-111111-000.caf"));
    const QString named = make(current, QStringLiteral("2025/02/03/rec_20250203-121212-000.caf"));

    LogManager::shared().flush();
    const qint64 offset = QFileInfo(LogManager::shared().logFilePath()).size();
    StartupHousekeeping::run({QString(), {current.path(), earlier.path()}}, {named}, sessionStart);
    const QString log = logSince(offset);
    for (const auto &[folder, orphan] : {std::pair{current.path(), inCurrent}, std::pair{earlier.path(), inEarlier}}) {
        EXPECT_TRUE(log.contains(QStringLiteral("1 recording(s) under ") + folder +
                                 QStringLiteral(" are not in the history (left by a run that ended while recording; "
                                                "kept, not uploaded): ") +
                                 orphan))
            << log.toStdString();
        EXPECT_TRUE(QFile::exists(orphan));
    }
    EXPECT_FALSE(log.contains(named));
}

// In a folder the user chose, date-named folders may be the user's own (photos filed by date): the
// start leaves every folder there as it is and makes only our recordings private. Our own default
// folder stays private throughout, and a folder the recorder creates is private from the start.
TEST(StartupHousekeeping, AChosenFolderKeepsItsModesWhileOurRecordingsBecomePrivate)
{
    QTemporaryDir chosenRoot;
    const QString chosen = chosenRoot.filePath(QStringLiteral("Shared"));
    const QString userDay = chosen + QStringLiteral("/2024/06/15");
    for (const QString &folder : {chosen + QLatin1Char('/'), chosen + QStringLiteral("/2024/"),
                                  chosen + QStringLiteral("/2024/06/"), userDay + QLatin1Char('/')})
        make(folder, 0755);
    make(userDay + QStringLiteral("/IMG_0001.jpg"), 0644);
    make(userDay + QStringLiteral("/rec_20240615-101010-000.caf"), 0644);

    const QString own = AppConstants::defaultRecordingsPath();
    const QString ownDay = own + QStringLiteral("/2025/01/02");
    make(own + QLatin1Char('/'), 0755);
    for (const QString &folder :
         {own + QStringLiteral("/2025/"), own + QStringLiteral("/2025/01/"), ownDay + QLatin1Char('/')})
        make(folder, 0755);
    make(ownDay + QStringLiteral("/rec_20250102-101010-000.caf"), 0644);

    StartupHousekeeping::run({QString(), {chosen, own}}, {}, QDateTime::currentDateTime());

    for (const QString &folder :
         {chosen, chosen + QStringLiteral("/2024"), chosen + QStringLiteral("/2024/06"), userDay})
        EXPECT_EQ(modeOf(folder), 0755u) << folder.toStdString();
    EXPECT_EQ(modeOf(userDay + QStringLiteral("/rec_20240615-101010-000.caf")), 0600u);
    EXPECT_EQ(modeOf(userDay + QStringLiteral("/IMG_0001.jpg")), 0644u);
    for (const QString &folder : {own, own + QStringLiteral("/2025"), own + QStringLiteral("/2025/01"), ownDay})
        EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
    EXPECT_EQ(modeOf(ownDay + QStringLiteral("/rec_20250102-101010-000.caf")), 0600u);

    // The recorder in the chosen folder, under the application's file creation mask: the folders it
    // adds are private, the user's year folder is left alone, also by the next start.
    const mode_t before = ::umask(077);
    PrivateFiles::restrictNewFiles();
    const auto [newDay, file] =
        RecordingPathHelper::newRecordingPaths(QDateTime(QDate(2024, 7, 1), QTime(9, 0)), chosen);
    ::umask(before);
    EXPECT_EQ(newDay, chosen + QStringLiteral("/2024/07/01"));
    EXPECT_EQ(modeOf(chosen + QStringLiteral("/2024/07")), 0700u);
    EXPECT_EQ(modeOf(newDay), 0700u);
    StartupHousekeeping::run({QString(), {chosen}}, {}, QDateTime::currentDateTime());
    EXPECT_EQ(modeOf(chosen + QStringLiteral("/2024")), 0755u);
    EXPECT_EQ(modeOf(newDay), 0700u);
    QDir(own).removeRecursively();
}
