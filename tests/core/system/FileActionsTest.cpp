/*
 * Tests the file helpers against a temporary folder and the fixture's fake revealer. It covers
 * revealing a file by URL or by path, and refusing and logging missing or non-local targets. It
 * also covers removing files and dangling links while leaving folders alone, and the existence
 * check for empty, whitespace-only and trailing-space names. Each test builds its files with touch
 * and reads the outcome from revealer->revealed, from the file system, or from the log text.
 */
#include "SystemTestSupport.h"

#include "core/system/FileActions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
// Creates or truncates the file and writes one byte. A failed ASSERT here returns only from this
// void helper, so the calling test carries on.
void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}
} // namespace

class FileActionsTest : public SystemFixture {
protected:
    // A fresh empty folder for each test, removed with the fixture, so fixed names such as "a.caf"
    // never clash between tests.
    QTemporaryDir dir;
};

TEST_F(FileActionsTest, RevealsAnExistingFileByUrlOrName)
{
    const QString path = dir.filePath(QStringLiteral("rec 1.caf"));
    touch(path);
    EXPECT_TRUE(AppHelpers::openAndSelectFile(std::nullopt, QUrl::fromLocalFile(path)));
    EXPECT_TRUE(AppHelpers::openAndSelectFile(path, std::nullopt));
    // The URL wins over the name.
    EXPECT_TRUE(AppHelpers::openAndSelectFile(QStringLiteral("/nonexistent"), QUrl::fromLocalFile(path)));
    // All three calls succeed on the same file, so the path appears three times in call order. The
    // third call can only succeed if the URL is used ahead of the nonexistent name.
    EXPECT_EQ(revealer->revealed, QStringList({path, path, path}));
}

TEST_F(FileActionsTest, MissingTargetsAreLoggedNotRevealed)
{
    const QString missing = dir.filePath(QStringLiteral("gone.caf"));
    EXPECT_FALSE(AppHelpers::openAndSelectFile(missing, std::nullopt));
    EXPECT_FALSE(AppHelpers::openAndSelectFile(std::nullopt, std::nullopt));
    // A URL that is not a local file counts as missing: the call returns false and reveals
    // nothing.
    EXPECT_FALSE(AppHelpers::openAndSelectFile(std::nullopt, QUrl(QStringLiteral("https://example.com/a.caf"))));
    EXPECT_TRUE(revealer->revealed.isEmpty());
    const QString log = logText();
    // The message quotes the file-URL form of the path, not the plain path, so the expected text
    // is built through QUrl::fromLocalFile.
    EXPECT_TRUE(log.contains(QStringLiteral("openAndSelectFile() - no sucb file: %1, abording!")
                                 .arg(QUrl::fromLocalFile(missing).toString())));
    // With neither a name nor a URL, the expected log line shows "/" in place of both.
    EXPECT_TRUE(
        log.contains(QStringLiteral("openAndSelectFile() - unable to open provided fileName: / or fileURL: /")));
}

TEST_F(FileActionsTest, RemoveFile)
{
    const QString file = dir.filePath(QStringLiteral("a.caf"));
    touch(file);
    AppHelpers::removeFile(QUrl::fromLocalFile(file));
    EXPECT_FALSE(QFile::exists(file));

    AppHelpers::removeFile(QUrl::fromLocalFile(file)); // already gone: only logged
    EXPECT_TRUE(logText().contains(QStringLiteral("removeFile() - file does not exist, skipping: ") + file));

    const QString link = dir.filePath(QStringLiteral("dangling"));
    // The link points at a target that never exists. QFileInfo::isSymLink still sees such a
    // dangling link, so it can prove that the link itself was removed.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")), link));
    AppHelpers::removeFile(QUrl::fromLocalFile(link));
    EXPECT_FALSE(QFileInfo(link).isSymLink());

    const QString folder = dir.filePath(QStringLiteral("kept"));
    ASSERT_TRUE(QDir().mkpath(folder));
    touch(folder + QStringLiteral("/inside.caf"));
    // Removing a folder fails and is logged with its URL form, and the file inside it stays in
    // place.
    AppHelpers::removeFile(QUrl::fromLocalFile(folder));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/inside.caf")))
        << "a folder's contents are never removed from here";
    EXPECT_TRUE(logText().contains(QStringLiteral("removeFile() - file %1 not removed, failed with error: ")
                                       .arg(QUrl::fromLocalFile(folder).toString())));
}

TEST_F(FileActionsTest, FileExists)
{
    // The trailing space is part of the name, so the lookup must not trim the path, while
    // whitespace-only paths are still reported as absent.
    const QString spaced = dir.filePath(QStringLiteral("name "));
    touch(spaced);
    struct Case {
        QString path;
        bool expected;
    };
    const Case cases[] = {
        {QString(), false},
        {QStringLiteral("   "), false},
        {QStringLiteral(" \n\t"), false},
        {spaced, true},                                // looked up with its trailing space
        {dir.filePath(QStringLiteral("name")), false}, // ... and not without it
        {dir.path(), true},                            // folders exist too
        {dir.filePath(QStringLiteral("missing")), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppHelpers::fileExists(c.path), c.expected) << c.path.toStdString();
}
