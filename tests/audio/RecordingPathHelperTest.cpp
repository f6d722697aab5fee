/*
 * Checks how recording paths are built and found. `newRecordingPaths` turns a local time and a
 * root into a year/month/day folder, which it creates, and a `rec_` file name down to the
 * millisecond. `recordingsFolderPath` reads the stored folder setting and falls back to the
 * default path unless it holds an absolute local path or a file URL. `unnamedRecordings` lists
 * `.caf` files from before a session that no history row names. Each test uses its own temporary
 * directory, and every test that changes process-wide state restores it.
 */
#include "audio/RecordingPathHelper.h"
#include "core/AppConstants.h"
#include "core/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Builds the time in the system zone, so the expected names are simply the local wall-clock fields
// given here.
QDateTime at(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::systemTimeZone());
}

TEST(RecordingPathHelperTest, NamesDayFoldersAndFilesToTheMillisecond)
{
    QTemporaryDir root;
    struct Case {
        QDateTime when;
        const char *folder;
        const char *file;
    };
    // The third case adds 1 ms to 23:59:59.999 on 31 December, which rolls over to 2026-01-01
    // 00:00:00.000 and changes the year, month and day folders at once. The fourth covers a leap
    // day and pads 7 ms to 007.
    const Case cases[] = {
        {at(2025, 1, 31, 14, 5, 9, 42), "/2025/01/31", "/2025/01/31/rec_20250131-140509-042.caf"},
        {at(2025, 12, 31, 23, 59, 59, 999), "/2025/12/31", "/2025/12/31/rec_20251231-235959-999.caf"},
        {at(2025, 12, 31, 23, 59, 59, 999).addMSecs(1), "/2026/01/01", "/2026/01/01/rec_20260101-000000-000.caf"},
        {at(2024, 2, 29, 0, 0, 0, 7), "/2024/02/29", "/2024/02/29/rec_20240229-000000-007.caf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const auto [folder, file] = RecordingPathHelper::newRecordingPaths(c.when, root.path());
        EXPECT_EQ(folder, root.path() + QLatin1String(c.folder));
        EXPECT_EQ(file, root.path() + QLatin1String(c.file));
        // The call creates the day folder as well as naming it.
        EXPECT_TRUE(QFileInfo(folder).isDir());
    }
}

TEST(RecordingPathHelperTest, UsesAsciiDigitsAndTheGregorianCalendarInAnyLocale)
{
    QTemporaryDir root;
    // The default locale is process-wide, so it is saved here to keep these locales from leaking
    // into later tests.
    const QLocale before;
    // Each locale can format numbers and dates differently from English, yet all four must give
    // the same ASCII Gregorian name.
    for (const auto &locale : {QLocale(QLocale::Arabic, QLocale::Egypt), QLocale(QLocale::Persian, QLocale::Iran),
                               QLocale(QLocale::Thai, QLocale::Thailand), QLocale(QLocale::Hindi, QLocale::India)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        const auto [folder, file] = RecordingPathHelper::newRecordingPaths(at(2025, 3, 7, 8, 9, 1, 5), root.path());
        EXPECT_TRUE(file.endsWith(QLatin1String("/2025/03/07/rec_20250307-080901-005.caf"))) << file.toStdString();
    }
    // EXPECT failures do not abort the test, so this restore always runs.
    QLocale::setDefault(before);
}

TEST(RecordingPathHelperTest, NeverWritesOutsideTheRecordingsFolder)
{
    // Cleared first so values left by an earlier run cannot change the results.
    UserDefaults defaults(QStringLiteral("OrdellaTest"), QStringLiteral("RecordingPaths"));
    defaults.clear();
    const QString fallback = AppConstants::defaultRecordingsPath();
    struct Case {
        const char *name;
        QVariant stored;
        QString expected;
    };
    QTemporaryDir chosen;
    // Only an absolute local folder, as a file URL or a plain path, is used. An empty value, the
    // bare root URL, a relative name and a non-file URL all fall back to the default.
    const Case cases[] = {
        {"missing", QVariant(), fallback},
        {"empty", QString(), fallback},
        {"root", QStringLiteral("file:///"), fallback},
        {"relative", QStringLiteral("recordings"), fallback},
        {"not a file URL", QStringLiteral("https://example.com/rec"), fallback},
        {"chosen folder", QUrl::fromLocalFile(chosen.path()).toString(), chosen.path()},
        {"plain absolute path", chosen.path(), chosen.path()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // An invalid QVariant marks the missing case, where the key is removed rather than stored.
        if (c.stored.isValid())
            defaults.setValue(QStringLiteral("saveRecordingsFolder"), c.stored);
        else
            defaults.remove(QStringLiteral("saveRecordingsFolder"));
        EXPECT_EQ(RecordingPathHelper::recordingsFolderPath(defaults), c.expected);
    }
    defaults.clear();
}

TEST(RecordingPathHelperTest, AFileInPlaceOfTheDayFolderFailsQuietly)
{
    QTemporaryDir root;
    // A plain file takes the day folder's name, so the day folder cannot be created.
    QDir().mkpath(root.path() + QStringLiteral("/2025/01"));
    QFile blocker(root.path() + QStringLiteral("/2025/01/31"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Paths still come back, but neither exists and nothing is thrown.
    const auto [folder, file] = RecordingPathHelper::newRecordingPaths(at(2025, 1, 31, 1, 2, 3, 4), root.path());
    EXPECT_FALSE(QFileInfo(folder).isDir());
    EXPECT_FALSE(QFileInfo::exists(file));
}

// Files of a run that ended while recording are found (and only found): named ones, newer ones and
// other files are not.
TEST(RecordingPathHelperTest, RecordingsNoHistoryRowNamesAreFound)
{
    QTemporaryDir root;
    const QDateTime sessionStart = QDateTime::currentDateTime();
    auto make = [&](const QString &relative, const QDateTime &modified) {
        const QString path = root.path() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.flush(); // a later flush would set the time again
        EXPECT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
        return path;
    };
    // An hour before the session start, so these files count as left by an earlier run.
    const QDateTime earlier = sessionStart.addSecs(-3600);
    const QString named = make(QStringLiteral("2025/01/02/rec_20250102-101010-000.caf"), earlier);
    const QString orphan = make(QStringLiteral("2025/01/02/rec_20250102-111111-000.caf"), earlier);
    const QString olderOrphan = make(QStringLiteral("2024/12/31/rec_20241231-090000-000.caf"), earlier);
    make(QStringLiteral("2025/01/02/rec_20250102-121212-000.caf"), sessionStart.addSecs(5)); // this run's
    make(QStringLiteral("2025/01/02/notes.txt"), earlier);
    // The named file, the file from this run and the non-recording file are left out. The 2024
    // file comes before the 2025 one.
    EXPECT_EQ(RecordingPathHelper::unnamedRecordings(root.path(), {named}, sessionStart),
              (QStringList{olderOrphan, orphan}));
    // Listing a recording does not delete or move it.
    EXPECT_TRUE(QFile::exists(orphan));
    // A root that does not exist gives an empty list.
    EXPECT_TRUE(
        RecordingPathHelper::unnamedRecordings(root.path() + QStringLiteral("/missing"), {}, sessionStart).isEmpty());
}

} // namespace
