/*
 * Tests for LogArchive, which writes next to the log file a short log and a zip of four flat
 * members (the log, the short log, process details and OS details), together with the FileManager
 * helpers it relies on. The Archive fixture puts the log in a temporary folder and swaps the
 * process and system probes for fixed lambdas, so the archive's text can be compared byte for
 * byte. membersOf reads a finished zip back through libzip. Further tests run the real probes,
 * SystemDetails::current and RunningProcess, against this machine or a FakeWindowSystem.
 */
#include "core/diagnostics/LogArchive.h"
#include "core/diagnostics/FileManager.h"
#include "doubles/FakeWindowSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>
#include <zip.h>

#include <map>
#include <memory>

namespace {
// The result of open is not checked, so a missing file reads as an empty array.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// ASSERT_TRUE needs a function returning void; on failure it records the error and returns from
// this helper only.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Member name -> contents, in archive order.
std::vector<std::pair<QString, QByteArray>> membersOf(const QString &zipPath)
{
    std::vector<std::pair<QString, QByteArray>> members;
    int error = 0;
    // zip_discard closes the archive without writing anything back; if the open fails the list is
    // returned empty.
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(
        zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &error), &zip_discard);
    if (!archive)
        return members;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive.get(), 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat);
        // Each member is read whole into a buffer sized from its stat entry, in index order.
        QByteArray data(qsizetype(stat.size), '\0');
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive.get(), zip_uint64_t(i), 0),
                                                                &zip_fclose);
        zip_fread(file.get(), data.data(), stat.size);
        members.emplace_back(QString::fromUtf8(stat.name), data);
    }
    return members;
}

// The fixture fields are declared in the order they are built: the folder first, then the log path
// inside it, then the archive that uses that path.
struct Archive {
    QTemporaryDir dir;
    QString logPath = dir.filePath(QStringLiteral("app_log.txt"));
    LogArchive archive{logPath};
    Archive()
    {
        // The second and third processes lack an identifier and a name, and the expected
        // process_details.txt lists only "editor", so an entry missing either is left out.
        archive.runningProcesses = [] {
            return QList<RunningProcess>{{QStringLiteral("editor"), QStringLiteral("/usr/bin/editor"), 42},
                                         {QStringLiteral("kworker"), QString(), 7},
                                         {QString(), QStringLiteral("/usr/bin/nameless"), 9}};
        };
        archive.systemDetails = [] {
            // 17'179'869'184 bytes is 16384 × 1'048'576, which the OS details text gives as
            // "Physical Memory: 16384 MB".
            return SystemDetails{QStringLiteral("Debian GNU/Linux 12 (bookworm), kernel 6.1.0"),
                                 QStringLiteral("box"),
                                 17'179'869'184ull,
                                 8,
                                 6,
                                 QStringLiteral("x86_64")};
        };
    }
};
} // namespace

TEST(LogArchive, ShortLogIsTheLastCharactersOfTheLog)
{
    Archive a;
    writeFile(a.logPath, "short log\n");
    // A log shorter than the limit comes back whole, written to short_log.txt beside the log.
    const auto path = a.archive.getShortLog(LogArchive::kShortLogCharacters);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, a.dir.filePath(QStringLiteral("short_log.txt")));
    EXPECT_EQ(readFile(*path), "short log\n");

    QString longLog;
    for (int i = 0; i < 4000; ++i)
        longLog += QStringLiteral("%1 [INFO]: line with e\u0301 and 👩‍👩‍👧 \n").arg(i, 6);
    writeFile(a.logPath, longLog.toUtf8());
    const QString tail = QString::fromUtf8(readFile(*a.archive.getShortLog(LogArchive::kShortLogCharacters)));
    EXPECT_TRUE(longLog.endsWith(tail));
    // Counted in QChars the tail is longer than 15000, because clusters that span several units
    // count as one character each.
    EXPECT_GT(tail.size(), 15000); // the accents and the family count as one character each
    EXPECT_EQ(LogArchive::lastCharacters(tail, 1 << 20), tail);
    int characters = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, tail);
    while (finder.toNextBoundary() >= 0)
        ++characters;
    // Counting grapheme boundaries over the tail gives exactly 15000, the limit passed in as
    // kShortLogCharacters.
    EXPECT_EQ(characters, 15000);
}

TEST(LogArchive, CharacterCuttingKeepsClustersWhole)
{
    const QString family = QStringLiteral("👩‍👩‍👧");
    // A count of zero or an empty text gives nothing, and a count above the length gives the whole
    // text. The "e" with a combining accent and the joined family emoji are taken or left as one
    // unit, never split.
    const std::tuple<QString, int, QString> cases[] = {
        {QStringLiteral("abc"), 2, QStringLiteral("bc")},   {QStringLiteral("abc"), 0, QString()},
        {QStringLiteral("abc"), 10, QStringLiteral("abc")}, {QStringLiteral("ae\u0301"), 1, QStringLiteral("e\u0301")},
        {QStringLiteral("x") + family, 1, family},          {QString(), 3, QString()},
    };
    for (const auto &[text, count, expected] : cases)
        EXPECT_EQ(LogArchive::lastCharacters(text, count), expected) << text.toStdString() << " " << count;
}

TEST(LogArchive, NoShortLogWithoutAReadableLog)
{
    Archive a;
    EXPECT_FALSE(a.archive.getShortLog(100)); // no log file
    // Bytes that are not valid UTF-8 make the log unreadable, so no short log is made.
    writeFile(a.logPath, QByteArray("valid then \xff\xfe broken"));
    EXPECT_FALSE(a.archive.getShortLog(100));
    // An empty log path yields neither a short log nor an archive.
    EXPECT_FALSE(LogArchive(QString()).getShortLog(100));
    EXPECT_FALSE(LogArchive(QString()).getLogZip());
}

TEST(LogArchive, ZipHoldsTheFourFlatMembersAndReplacesEarlierRuns)
{
    Archive a;
    writeFile(a.logPath, "2025-03-14 09:26:53.589793 [INFO]: hello\n");
    // Leftovers of an earlier run.
    writeFile(a.dir.filePath(QStringLiteral("ODL_logs.zip")), "old archive");
    QDir().mkpath(a.dir.filePath(QStringLiteral("ODL_logs")));
    writeFile(a.dir.filePath(QStringLiteral("ODL_logs/stale.txt")), "stale");

    const auto zip = a.archive.getLogZip();
    ASSERT_TRUE(zip);
    EXPECT_EQ(*zip, a.dir.filePath(QStringLiteral("ODL_logs.zip")));
    EXPECT_FALSE(QFileInfo::exists(a.dir.filePath(QStringLiteral("ODL_logs"))));
    EXPECT_TRUE(QFileInfo::exists(a.dir.filePath(QStringLiteral("short_log.txt"))));

    std::map<QString, QByteArray> members;
    for (const auto &[name, data] : membersOf(*zip))
        members[name] = data;
    // Exactly four members, named without a folder prefix.
    ASSERT_EQ(members.size(), 4u);
    EXPECT_EQ(members["app_log.txt"], readFile(a.logPath));
    // The log here is shorter than the short-log limit, so both members match the log file.
    EXPECT_EQ(members["short_log.txt"], readFile(a.logPath));
    EXPECT_EQ(members["process_details.txt"],
              "Running Applications:\n\nName: editor\nBundle ID: /usr/bin/editor\nPID: 42\n\n");
    EXPECT_EQ(members["os_details.txt"], "---- Linux System Details ----\n"
                                         "OS Name: Linux\n"
                                         "OS Version: Debian GNU/Linux 12 (bookworm), kernel 6.1.0\n"
                                         "Host Name: box\n"
                                         "Physical Memory: 16384 MB\n"
                                         "Processor Count: 8\n"
                                         "Active Process Count: 6\n"
                                         "Architecture: x86_64\n");
}

// A gathering that starts while another is half way (a report pane left and opened again) leaves
// the first one its own work folder and archive name: both end with a whole archive in place.
TEST(LogArchive, AGatheringInTheMiddleOfAnotherLeavesItsFilesAlone)
{
    Archive a;
    writeFile(a.logPath, "2025-03-14 09:26:53.589793 [INFO]: hello\n");
    // The original probe is kept before being replaced; otherwise the new lambda, and the inner
    // archive using it, would call the wrapper itself.
    const auto listProcesses = a.archive.runningProcesses;
    std::optional<QString> inner;
    bool innerRan = false;
    // The first call of the outer archive's process probe runs a whole second gathering before the
    // outer one goes on. innerRan keeps that to a single nested run if the probe is called again.
    a.archive.runningProcesses = [&] {
        if (!innerRan) {
            innerRan = true;
            LogArchive second(a.logPath);
            second.runningProcesses = listProcesses;
            second.systemDetails = a.archive.systemDetails;
            inner = second.getLogZip();
        }
        return listProcesses();
    };

    const auto outer = a.archive.getLogZip();
    ASSERT_TRUE(innerRan);
    ASSERT_TRUE(inner);
    ASSERT_TRUE(outer);
    // Both runs end with the same archive path, and what is there is one whole zip of four
    // members.
    EXPECT_EQ(*outer, *inner);
    std::map<QString, QByteArray> members;
    for (const auto &[name, data] : membersOf(*outer))
        members[name] = data;
    EXPECT_EQ(members.size(), 4u);
    EXPECT_EQ(members["app_log.txt"], readFile(a.logPath));
    // Nothing half made is left beside the archive.
    QStringList entries = QDir(a.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    entries.sort();
    // No work folder or temporary file of either run is left, only the archive, the log and the
    // short log.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("ODL_logs.zip"), QStringLiteral("app_log.txt"),
                                    QStringLiteral("short_log.txt")}));
}

TEST(LogArchive, TheMachineItRunsOnIsDescribed)
{
    const SystemDetails details = SystemDetails::current();
    EXPECT_FALSE(details.hostName.isEmpty());
    EXPECT_GT(details.physicalMemoryBytes, 0u);
    // The active processor count is expected to be positive and never above the total.
    EXPECT_GE(details.processorCount, details.activeProcessorCount);
    EXPECT_GT(details.activeProcessorCount, 0);
    EXPECT_FALSE(details.architecture.isEmpty());
    const auto processes = RunningProcess::ofCurrentUser();
    const QString me = QString::number(QCoreApplication::applicationPid());
    // Each process is written as a block whose PID line stands alone, so searching for "\nPID:
    // <pid>\n" cannot match a longer pid.
    EXPECT_TRUE(RunningProcess::detailsText(processes).contains(QStringLiteral("\nPID: ") + me + QLatin1Char('\n')));
}

TEST(LogArchive, ProcessDetailsListTheApplicationsThatOwnAWindow)
{
    // Our own process owns two windows; a window without a process id and a stranger's WM_CLASS-only
    // window fall back or drop out; a process with no window (this test's helpers) is never listed.
    const qint64 me = QCoreApplication::applicationPid();
    FakeWindowSystem windows;
    windows.addWindow({1, me, QStringLiteral("ordella"), QStringLiteral("Ordella"), true, false, std::nullopt});
    windows.addWindow({2, me, QStringLiteral("ordella"), QStringLiteral("Ordella"), true, false, std::nullopt});
    windows.addWindow({3, std::nullopt, QStringLiteral("xterm"), QStringLiteral("XTerm"), true, false, std::nullopt});
    // 1 << 40 is above any process id this test expects to exist, so this owner has no /proc
    // entry.
    windows.addWindow({4, qint64(1) << 40, QStringLiteral("gone"), QStringLiteral("Gone"), true, false, std::nullopt});
    const auto processes = RunningProcess::ofWindowOwners(windows);
    // Windows 1 and 2 share one owner and give one entry; window 3, with no process id, yields
    // none. That leaves our process, then the stranger.
    ASSERT_EQ(processes.size(), 2);
    EXPECT_EQ(processes[0].pid, me);
    EXPECT_FALSE(processes[0].name.isEmpty()); // the process name from /proc
    EXPECT_EQ(processes[0].identifier, QStringLiteral("Ordella"));
    // With no /proc entry the name falls back to the window's WM_CLASS instance, and the
    // identifier is its class.
    EXPECT_EQ(processes[1].name, QStringLiteral("gone")); // no /proc entry: the WM_CLASS instance
    EXPECT_EQ(processes[1].identifier, QStringLiteral("Gone"));

    windows.available = false;
    // When the window system is not available, no process is listed.
    EXPECT_TRUE(RunningProcess::ofWindowOwners(windows).isEmpty());
}

TEST(FileManager, Sha256AndZipErrors)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty"));
    writeFile(empty, "");
    EXPECT_EQ(FileManager::sha256Hash(empty),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    // A missing file gives no digest rather than an error value.
    EXPECT_FALSE(FileManager::sha256Hash(dir.filePath(QStringLiteral("missing"))));

    // A zip that cannot be written.
    const auto failed = FileManager::zipFolder(dir.path(), dir.filePath(QStringLiteral("no/such/folder/x.zip")));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->domain, QStringLiteral("ZipError"));
    EXPECT_EQ(failed->code, 1);
    EXPECT_EQ(failed->localizedDescription, QStringLiteral("Zipping failed."));
    // A folder that does not exist is the listing's own error.
    const auto missing =
        FileManager::zipFolder(dir.filePath(QStringLiteral("nope")), dir.filePath(QStringLiteral("y.zip")));
    ASSERT_TRUE(missing);
    // A missing source folder fails while listing it, before zipping, so its error is not in the
    // ZipError domain.
    EXPECT_NE(missing->domain, QStringLiteral("ZipError"));

    // Hidden files are included, sub-folders are not, names are plain.
    QDir().mkpath(dir.filePath(QStringLiteral("work/sub")));
    writeFile(dir.filePath(QStringLiteral("work/.hidden")), "h");
    writeFile(dir.filePath(QStringLiteral("work/sub/inner.txt")), "i");
    writeFile(dir.filePath(QStringLiteral("work/plain.txt")), "p");
    ASSERT_FALSE(FileManager::zipFolder(dir.filePath(QStringLiteral("work")), dir.filePath(QStringLiteral("w.zip"))));
    QStringList names;
    for (const auto &[name, data] : membersOf(dir.filePath(QStringLiteral("w.zip"))))
        names << name;
    names.sort();
    // Only files directly inside the folder are stored, dot files included; sub-folders and their
    // contents are not.
    EXPECT_EQ(names, (QStringList{".hidden", "plain.txt"}));
}
