/*
 * Tests the files menu view model's intake: which paths count as transcribable, how the path field
 * reports errors and asks for the files tab, how durations print, and that a download copies
 * without overwriting. Each test works in a QTemporaryDir and reads sounds and history from the
 * FilesSideEffects recorder.
 */
#include "files/FileValidation.h"
#include "files/FilesTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(FileValidationTest, ExtensionsDecideAndAMissingFileIsRefusedSilently)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // For each case: whether the file is created, the expected validity, the expected extension,
    // and whether the unsupported-type error and its sound appear.
    const struct {
        const char *name;
        bool create;
        bool valid;
        const char *extension;
        bool showsError;
    } cases[] = {
        {"X.MP3", true, true, "mp3", false},     {"x.mp2", true, true, "mp2", false},
        {"clip.MoV", true, true, "mov", false},  {"x.ogg.", true, true, "ogg", false},
        {"noextension", true, false, "", true},  {".zip", true, false, "zip", true},
        {"notes.txt", true, false, "txt", true}, {"missing.ogg", false, false, "", false},
    };
    UserDefaults defaults{QStringLiteral("OrdellaTest"), QStringLiteral("FileValidation")};
    AudioUploadManager manager;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        if (c.create) {
            ASSERT_FALSE(writeFile(path, "data").isEmpty());
        }
        FilesSideEffects effects;
        FilesMenuViewModel model(manager, effects.environment());
        EXPECT_EQ(model.isFileValidForTranscription(path), c.valid);
        // The extension is lower-cased ("X.MP3" gives "mp3"), a trailing dot is ignored ("x.ogg."
        // gives "ogg"), and a leading-dot name such as ".zip" still yields "zip".
        if (c.create && QString::fromUtf8(c.extension) != QString()) {
            EXPECT_EQ(FileValidation::extensionOf(path), QString::fromUtf8(c.extension));
        }
        // A missing file (the last case) is refused with no message and no sound, while an
        // existing file with an unsupported or absent extension gets both.
        EXPECT_EQ(model.errorMessage(),
                  c.showsError ? QStringLiteral("Only audio and video files are supported.") : QString());
        EXPECT_EQ(effects.sounds, c.showsError ? QStringList{QStringLiteral("Basso")} : QStringList{});
        EXPECT_FALSE(model.errorStatusCode());
    }

    EXPECT_EQ(FileValidation::audioExtensions().size(), 27);
    EXPECT_EQ(FileValidation::videoExtensions().size(), 35);
    // Expected 61, because the union of the 27 and 35 extensions counts the one shared extension
    // once.
    EXPECT_EQ(FileValidation::nameFilters().size(), 27 + 35 - 1); // "mp2" is in both lists
}

TEST(FileIntakeTest, ThePathFieldChecksEveryChangeAndAnInvalidPathTurnsRed)
{
    QTemporaryDir dir;
    const QString text = writeFile(dir.filePath(QStringLiteral("notes.txt")), "x");
    FilesSideEffects effects;
    effects.online = false; // a valid path would start a run; offline it stops at once
    AudioUploadManager manager;
    FilesMenuViewModel model(manager, effects.environment());
    int tabRequests = 0;
    QObject::connect(&model, &FilesMenuViewModel::filesTabRequested, [&] { ++tabRequests; });

    model.setFilePath(text);
    EXPECT_FALSE(model.fileExistsAtFilePath());
    EXPECT_EQ(model.errorMessage(), QStringLiteral("Only audio and video files are supported."));
    EXPECT_EQ(tabRequests, 1);

    model.setFilePath(dir.filePath(QStringLiteral("nothing-here.ogg")));
    EXPECT_FALSE(model.fileExistsAtFilePath());
    EXPECT_EQ(model.errorMessage(), QString()); // the submit step cleared it; a missing file says nothing

    const QString audio = writeFile(dir.filePath(QStringLiteral("a.ogg")), "OggS");
    model.setFilePath(audio);
    EXPECT_TRUE(model.fileExistsAtFilePath());
    // A valid existing file passes validation and starts a run, which stops at the offline check
    // before any history entry is made.
    EXPECT_EQ(model.errorMessage(), QStringLiteral("The Internet connection appears to be offline."));
    EXPECT_TRUE(effects.history.isEmpty());

    model.clearFilePath();
    // Clearing the path removes the error; the four path changes have produced three tab requests.
    EXPECT_TRUE(model.fileExistsAtFilePath());
    EXPECT_EQ(model.errorMessage(), QString());
    EXPECT_EQ(tabRequests, 3);
}

TEST(FileIntakeTest, TheRecordingTimeReadsAsHoursMinutesSeconds)
{
    // Seconds are truncated (0.9 gives 00:00:00), hours are zero-padded to two digits, and
    // negative input clamps to zero.
    EXPECT_EQ(FilesMenuViewModel::formattedDuration(65), QStringLiteral("00:01:05"));
    EXPECT_EQ(FilesMenuViewModel::formattedDuration(0.9), QStringLiteral("00:00:00"));
    EXPECT_EQ(FilesMenuViewModel::formattedDuration(3600 * 2 + 59), QStringLiteral("02:00:59"));
    EXPECT_EQ(FilesMenuViewModel::formattedDuration(-3), QStringLiteral("00:00:00"));
}

} // namespace

namespace {

TEST(FileResultActionsTest, ADownloadNeverReplacesAnEarlierCopy)
{
    QTemporaryDir dir;
    const QString recording = writeFile(dir.filePath(QStringLiteral("rec_1_mic.caf")), "first recording");
    const QString folder = dir.filePath(QStringLiteral("downloads"));
    ASSERT_TRUE(QDir().mkpath(folder));
    FilesSideEffects effects;
    AudioUploadManager manager;
    FilesMenuViewModel model(manager, effects.environment());

    // The first download plays Purr. The second finds a copy already in the folder and the third
    // finds no source, each failing with Glass, and the kept copy still holds the first contents.
    EXPECT_TRUE(model.downloadRecording(recording, folder));
    writeFile(recording, "changed since");
    EXPECT_FALSE(model.downloadRecording(recording, folder));
    EXPECT_FALSE(model.downloadRecording(dir.filePath(QStringLiteral("gone.caf")), folder));
    EXPECT_EQ(effects.sounds, (QStringList{QStringLiteral("Purr"), QStringLiteral("Glass"), QStringLiteral("Glass")}));
    QFile copy(QDir(folder).filePath(QStringLiteral("rec_1_mic.caf")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("first recording"));
    EXPECT_TRUE(QFile::exists(recording)); // a copy, not a move
}

} // namespace
