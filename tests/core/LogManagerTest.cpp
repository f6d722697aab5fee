#include "core/LogManager.h"
#include "testlib/SessionRequirement.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono;

namespace {

// Collects what the log sends to the system log.
struct CapturedSystemLog {
    std::mutex mutex;
    std::vector<std::pair<LogLevel, QByteArray>> entries;

    LogManager::SystemLogSink sink()
    {
        return [this](LogLevel level, const QByteArray &text) {
            std::lock_guard lock(mutex);
            entries.emplace_back(level, text);
        };
    }
    QList<QByteArray> texts()
    {
        std::lock_guard lock(mutex);
        QList<QByteArray> result;
        for (const auto &entry : entries)
            result.append(entry.second);
        return result;
    }
    int count(const QByteArray &needle)
    {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const auto &entry : entries)
            n += entry.second.contains(needle) ? 1 : 0;
        return n;
    }
};

// Holds the writer thread inside the record whose text contains `marker` until release().
class WriterHold {
public:
    explicit WriterHold(QByteArray marker) : m_marker(std::move(marker)) {}

    LogManager::SystemLogSink sink()
    {
        return [this](LogLevel, const QByteArray &text) {
            if (!text.contains(m_marker))
                return;
            std::unique_lock lock(m_mutex);
            m_held = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_released; });
        };
    }
    bool waitUntilHeld()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, seconds(10), [this] { return m_held; });
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }

private:
    const QByteArray m_marker;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// In rotation order: by time stamp, then by the number a second rotation within the same second got
// ("…_05.txt", "…_05_2.txt", …, "…_05_10.txt").
QStringList rotatedFiles(const QString &folder)
{
    QStringList names = QDir(folder).entryList({QStringLiteral("app_log_*.txt")}, QDir::Files, QDir::Name);
    static const QRegularExpression kName(QStringLiteral(R"(^app_log_(.*?)(?:_(\d+))?\.txt$)"));
    const auto key = [](const QString &name) {
        const QRegularExpressionMatch m = kName.match(name);
        return std::make_pair(m.captured(1), m.captured(2).isEmpty() ? 1 : m.captured(2).toInt());
    };
    std::stable_sort(names.begin(), names.end(), [&](const QString &a, const QString &b) { return key(a) < key(b); });
    return names;
}

// Every record line in the current and all rotated files.
QList<QByteArray> allRecords(const QString &folder)
{
    QList<QByteArray> records;
    QStringList files = rotatedFiles(folder);
    files.append(QStringLiteral("app_log.txt"));
    for (const QString &name : files) {
        for (const QByteArray &line : readAll(folder + QLatin1Char('/') + name).split('\n')) {
            if (!line.isEmpty())
                records.append(line);
        }
    }
    return records;
}

const QRegularExpression kRecordPattern(
    QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6} \[(DEBUG|INFO|WARNING|ERROR|CRITICAL)\]: )"));

class TimeZoneGuard {
public:
    explicit TimeZoneGuard(const char *zone) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneGuard()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

system_clock::time_point at(long long secondsSinceEpoch, long long micros)
{
    return system_clock::time_point(seconds(secondsSinceEpoch) + microseconds(micros));
}

} // namespace

// --- record format -------------------------------------------------------------------------------

struct FormatCase {
    LogLevel level;
    const char *message;
    long long micros;
    const char *expected;
};

TEST(LogManagerFormat, RecordsHaveDateSixFractionDigitsLevelAndLineFeed)
{
    TimeZoneGuard utc("UTC");
    const FormatCase cases[] = {
        {LogLevel::info, "hello", 589'793, "2025-03-14 09:26:53.589793 [INFO]: hello\n"},
        {LogLevel::debug, "d", 0, "2025-03-14 09:26:53.000000 [DEBUG]: d\n"},
        {LogLevel::warning, "w", 1, "2025-03-14 09:26:53.000001 [WARNING]: w\n"},
        {LogLevel::error, "e", 999'999, "2025-03-14 09:26:53.999999 [ERROR]: e\n"},
        {LogLevel::critical, "c", 10'000, "2025-03-14 09:26:53.010000 [CRITICAL]: c\n"},
        // Empty message: the record ends in "]: " and a line feed.
        {LogLevel::info, "", 5, "2025-03-14 09:26:53.000005 [INFO]: \n"},
        // Line breaks stay as they are, so one record may span several lines.
        {LogLevel::info, "one\ntwo\n", 5, "2025-03-14 09:26:53.000005 [INFO]: one\ntwo\n\n"},
        {LogLevel::info, "caf\xC3\xA9 \xF0\x9F\x8E\x99", 5,
         "2025-03-14 09:26:53.000005 [INFO]: caf\xC3\xA9 \xF0\x9F\x8E\x99\n"},
    };
    for (const FormatCase &c : cases) {
        EXPECT_EQ(LogManager::formatRecord(c.level, QString::fromUtf8(c.message), at(1741944413, c.micros)),
                  QByteArray(c.expected))
            << c.expected;
    }
}

TEST(LogManagerFormat, UsesLocalTimeZone)
{
    TimeZoneGuard berlin("Europe/Berlin");
    EXPECT_EQ(LogManager::formatRecord(LogLevel::info, QStringLiteral("x"), at(1741944413, 589'793)),
              QByteArray("2025-03-14 10:26:53.589793 [INFO]: x\n"));
    EXPECT_EQ(LogManager::rotatedFileName(at(1741944413, 999'999)), QStringLiteral("app_log_2025-03-14_10-26-53.txt"));
}

// --- writing -------------------------------------------------------------------------------------

class LogManagerFiles : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    QString folder() const { return m_dir.path() + QStringLiteral("/logs"); }
    QString logFile() const { return folder() + QStringLiteral("/app_log.txt"); }
    CapturedSystemLog m_system;
};

TEST_F(LogManagerFiles, CreatesFolderAndFileAndWritesSameRecordsToFileAndSystemLog)
{
    {
        LogManager log(folder(), LogManager::kMaxLogFileSize, m_system.sink());
        log.log(LogLevel::info, QStringLiteral("first"));
        log.log(LogLevel::critical, QStringLiteral("second\nline"));
        ASSERT_TRUE(log.flush());
        EXPECT_EQ(log.logFilePath(), logFile());
    }
    const QByteArray file = readAll(logFile());
    const QList<QByteArray> system = m_system.texts();
    QByteArray fromSystemLog;
    for (const QByteArray &text : system) {
        if (QRegularExpression(kRecordPattern).match(QString::fromUtf8(text)).hasMatch())
            fromSystemLog += text;
    }
    EXPECT_EQ(file, fromSystemLog);
    const QList<QByteArray> lines = file.split('\n');
    ASSERT_EQ(lines.size(), 4); // two records, the second over two lines, and the final empty piece
    EXPECT_TRUE(kRecordPattern.match(QString::fromUtf8(lines[0])).hasMatch()) << lines[0].constData();
    EXPECT_TRUE(lines[0].endsWith(" [INFO]: first"));
    EXPECT_TRUE(lines[1].endsWith(" [CRITICAL]: second"));
    EXPECT_EQ(lines[2], QByteArray("line"));
    // The log's own set-up diagnostics go to the system log only.
    EXPECT_EQ(m_system.count("setupLogFile() - Log file URL: " + logFile().toUtf8()), 1);
    EXPECT_EQ(m_system.count("LogManager.setupLogFile() - Log folder created at: " + folder().toUtf8()), 1);
    EXPECT_EQ(m_system.count("LogManager.setupLogFile() - Log file created at: " + logFile().toUtf8()), 1);
    EXPECT_FALSE(file.contains("setupLogFile"));
}

TEST_F(LogManagerFiles, AppendsToAnExistingFileWithoutTruncating)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    QFile existing(logFile());
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("earlier record\n");
    existing.close();
    {
        LogManager log(folder(), LogManager::kMaxLogFileSize, m_system.sink());
        log.log(LogLevel::info, QStringLiteral("later"));
    } // the destructor writes what is queued
    const QByteArray file = readAll(logFile());
    EXPECT_TRUE(file.startsWith("earlier record\n"));
    EXPECT_TRUE(file.endsWith(" [INFO]: later\n"));
    EXPECT_EQ(m_system.count("Log file created at"), 0);
}

TEST_F(LogManagerFiles, RecordsFromOneThreadKeepTheirOrder)
{
    LogManager log(folder(), LogManager::kMaxLogFileSize, m_system.sink());
    // Every record is synced to disk, so keep the counts modest.
    for (int i = 0; i < 400; ++i)
        log.log(LogLevel::debug, QString::number(i));
    ASSERT_TRUE(log.flush(seconds(60)));
    const QList<QByteArray> records = allRecords(folder());
    ASSERT_EQ(records.size(), 400);
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(records[i].endsWith("]: " + QByteArray::number(i))) << records[i].constData();
}

TEST_F(LogManagerFiles, RecordCarriesTheTimeItWasLoggedNotTheTimeItWasWritten)
{
    // The writer is held inside the first record while the second one is logged, then let go much later.
    WriterHold hold("held");
    LogManager log(folder(), LogManager::kMaxLogFileSize, hold.sink());
    log.log(LogLevel::info, QStringLiteral("held"));
    ASSERT_TRUE(hold.waitUntilHeld());
    const auto before = time_point_cast<microseconds>(system_clock::now());
    log.log(LogLevel::info, QStringLiteral("second"));
    const auto after = system_clock::now();
    std::this_thread::sleep_for(milliseconds(300)); // the writer is still held: the record waits
    hold.release();
    ASSERT_TRUE(log.flush());

    const QList<QByteArray> records = allRecords(folder());
    ASSERT_EQ(records.size(), 2);
    ASSERT_TRUE(records[1].endsWith("]: second"));
    const QDateTime stamp =
        QDateTime::fromString(QString::fromLatin1(records[1].left(23)), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    ASSERT_TRUE(stamp.isValid()) << records[1].constData();
    const auto logged =
        system_clock::time_point(milliseconds(stamp.toMSecsSinceEpoch()) + microseconds(records[1].mid(23, 3).toInt()));
    EXPECT_GE(logged, before);
    EXPECT_LE(logged, after);
}

TEST_F(LogManagerFiles, UnwritableFolderStillSendsEveryRecordToTheSystemLog)
{
    // A logs folder below a plain file can never be created, not even by root.
    QFile blocker(m_dir.path() + QStringLiteral("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString badFolder = blocker.fileName() + QStringLiteral("/logs");
    {
        LogManager log(badFolder, LogManager::kMaxLogFileSize, m_system.sink());
        log.log(LogLevel::warning, QStringLiteral("r1"));
        log.log(LogLevel::error, QStringLiteral("r2"));
        ASSERT_TRUE(log.flush());
    }
    EXPECT_EQ(m_system.count("LogManager.setupLogFile() - Failed to create log folder: "), 1);
    EXPECT_EQ(m_system.count("LogManager.setupLogFile() - Failed to open file handle: "), 1);
    EXPECT_EQ(m_system.count("[WARNING]: r1\n"), 1);
    EXPECT_EQ(m_system.count("[ERROR]: r2\n"), 1);
    EXPECT_EQ(m_system.count("LogManager.log(level:) - Failed to reopen file handle: "), 2);
    EXPECT_EQ(m_system.count("LogManager.log(level:) - fileHandle was nil, skipping file write."), 2);
    EXPECT_FALSE(QFile::exists(badFolder));
}

TEST_F(LogManagerFiles, FileRemovedWhileRunningIsRecreatedSoNoRecordIsLost)
{
    LogManager log(folder(), LogManager::kMaxLogFileSize, m_system.sink());
    log.log(LogLevel::info, QStringLiteral("before"));
    ASSERT_TRUE(log.flush());
    ASSERT_TRUE(QFile::remove(logFile()));
    log.log(LogLevel::info, QStringLiteral("after"));
    ASSERT_TRUE(log.flush());
    EXPECT_TRUE(readAll(logFile()).endsWith(" [INFO]: after\n"));
    EXPECT_EQ(m_system.count("LogManager.maintainLogFileSize() - error retrieving file attributes: "), 1);
}

// --- rotation ------------------------------------------------------------------------------------

TEST_F(LogManagerFiles, FileOfExactlyTheLimitIsKeptAndTheRecordAfterItIsWrittenBeforeRotating)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    {
        QFile big(logFile());
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(LogManager::kMaxLogFileSize)); // exactly 5 000 000 bytes
    }
    LogManager log(folder(), LogManager::kMaxLogFileSize, m_system.sink());
    log.log(LogLevel::info, QStringLiteral("a"));
    ASSERT_TRUE(log.flush());
    EXPECT_TRUE(rotatedFiles(folder()).isEmpty()); // equal to the limit: no rotation
    const qint64 afterA = QFileInfo(logFile()).size();
    EXPECT_GT(afterA, LogManager::kMaxLogFileSize);

    log.log(LogLevel::info, QStringLiteral("b")); // finds the file too large, is written, then rotation
    ASSERT_TRUE(log.flush());
    const QStringList rotated = rotatedFiles(folder());
    ASSERT_EQ(rotated.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^app_log_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.txt$)"))
                    .match(rotated[0])
                    .hasMatch())
        << rotated[0].toStdString();
    const QByteArray old = readAll(folder() + QLatin1Char('/') + rotated[0]);
    EXPECT_TRUE(old.endsWith(" [INFO]: b\n"));
    EXPECT_GT(old.size(), afterA);             // "b" went to the old file, before the move
    EXPECT_EQ(QFileInfo(logFile()).size(), 0); // a fresh, empty file

    log.log(LogLevel::info, QStringLiteral("c"));
    ASSERT_TRUE(log.flush());
    EXPECT_TRUE(readAll(logFile()).endsWith(" [INFO]: c\n"));
    EXPECT_EQ(rotatedFiles(folder()).size(), 1);
}

TEST_F(LogManagerFiles, FlushReturnsOnlyAfterTheRotationARecordAskedFor)
{
    // With a limit of one byte, the second record of each round finds the file too large: a flush right
    // after it must find that record in a rotated file and a fresh, empty current file (the flush and the
    // rotation raced before).
    LogManager log(folder(), 1, m_system.sink());
    for (int i = 1; i <= 40; ++i) {
        log.log(LogLevel::info, QStringLiteral("first of %1").arg(i));
        log.log(LogLevel::info, QStringLiteral("second of %1").arg(i));
        ASSERT_TRUE(log.flush());
        ASSERT_EQ(QFileInfo(logFile()).size(), 0) << "round " << i;
        const QStringList rotated = rotatedFiles(folder());
        ASSERT_EQ(rotated.size(), i) << "round " << i;
        EXPECT_TRUE(readAll(folder() + QLatin1Char('/') + rotated.last())
                        .endsWith(" second of " + QByteArray::number(i) + "\n"));
    }
    EXPECT_EQ(allRecords(folder()).size(), 80);
}

TEST_F(LogManagerFiles, RotationsInTheSameSecondNeverReplaceEachOther)
{
    LogManager log(folder(), LogManager::kMaxLogFileSize, m_system.sink());
    for (int i = 0; i < 4; ++i) {
        log.log(LogLevel::info, QStringLiteral("round %1").arg(i));
        log.rotateLogFiles();
        ASSERT_TRUE(log.flush());
    }
    const QStringList rotated = rotatedFiles(folder());
    ASSERT_EQ(rotated.size(), 4);
    QSet<QByteArray> contents;
    for (const QString &name : rotated) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^app_log_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(_\d+)?\.txt$)"))
                        .match(name)
                        .hasMatch())
            << name.toStdString();
        contents.insert(readAll(folder() + QLatin1Char('/') + name));
    }
    for (int i = 0; i < 4; ++i) {
        const QByteArray tail = " [INFO]: round " + QByteArray::number(i) + "\n";
        EXPECT_EQ(
            std::count_if(contents.cbegin(), contents.cend(), [&](const QByteArray &c) { return c.endsWith(tail); }),
            1);
    }
    EXPECT_EQ(m_system.count("error rotating log files"), 0);
}

TEST_F(LogManagerFiles, ARotationRequestMovesAwayEveryRecordLoggedBeforeIt)
{
    // Requests and records queue up while the writer is busy: each request still rotates after the
    // records logged before it, and requests with nothing between them rotate once.
    struct Case {
        const char *name;
        QStringList steps; // "r" requests a rotation, anything else is logged
        int rotations;
    };
    const Case cases[] = {
        {"record between two requests", {QStringLiteral("r"), QStringLiteral("between"), QStringLiteral("r")}, 2},
        {"requests in a row", {QStringLiteral("r"), QStringLiteral("r"), QStringLiteral("r")}, 1},
        {"record after the last request",
         {QStringLiteral("r"), QStringLiteral("between"), QStringLiteral("r"), QStringLiteral("after")},
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder()).removeRecursively();
        WriterHold hold("held");
        LogManager log(folder(), LogManager::kMaxLogFileSize, hold.sink());
        log.log(LogLevel::info, QStringLiteral("held"));
        ASSERT_TRUE(hold.waitUntilHeld());
        QByteArray last;
        for (const QString &step : c.steps) {
            if (step == QLatin1String("r")) {
                log.rotateLogFiles();
                last.clear();
            } else {
                log.log(LogLevel::info, step);
                last = step.toUtf8();
            }
        }
        hold.release();
        ASSERT_TRUE(log.flush());
        const QByteArray current = readAll(logFile());
        if (last.isEmpty())
            EXPECT_TRUE(current.isEmpty()) << current.constData();
        else
            EXPECT_TRUE(current.endsWith("]: " + last + "\n")) << current.constData();
        EXPECT_EQ(rotatedFiles(folder()).size(), c.rotations);
        EXPECT_EQ(allRecords(folder()).size(),
                  1 + std::count_if(c.steps.cbegin(), c.steps.cend(),
                                    [](const QString &s) { return s != QLatin1String("r"); }));
    }
}

TEST_F(LogManagerFiles, RepeatedRequestsAreMergedSoNoSmallOrEmptyFileIsRotatedAway)
{
    constexpr qint64 kLimit = 300;
    LogManager log(folder(), kLimit, m_system.sink());
    for (int i = 0; i < 400; ++i)
        log.log(LogLevel::info, QStringLiteral("record %1").arg(i));
    ASSERT_TRUE(log.flush(seconds(60)));
    const QStringList rotated = rotatedFiles(folder());
    ASSERT_FALSE(rotated.isEmpty());
    for (const QString &name : rotated)
        EXPECT_GT(QFileInfo(folder() + QLatin1Char('/') + name).size(), kLimit) << name.toStdString();
    EXPECT_EQ(allRecords(folder()).size(), 400);
}

TEST_F(LogManagerFiles, ManyThreadsLoggingThroughRotationsLoseNothing)
{
    constexpr int kThreads = 8;
    constexpr int kPerThread = 80;
    constexpr qint64 kLimit = 1'500;
    {
        LogManager log(folder(), kLimit, m_system.sink());
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&log, t] {
                for (int i = 0; i < kPerThread; ++i) {
                    log.log(LogLevel::info, QStringLiteral("t%1 #%2").arg(t).arg(i));
                    // Now and then wait for the writer, so rotations fall between the threads' records
                    // (and several fall within one second).
                    if (i % 10 == 9)
                        log.flush(seconds(60));
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        ASSERT_TRUE(log.flush(seconds(60)));
    }
    const QList<QByteArray> records = allRecords(folder());
    ASSERT_EQ(records.size(), kThreads * kPerThread);
    QSet<QByteArray> messages;
    std::vector<int> lastSeen(kThreads, -1);
    // Files in rotation order, then the current one: each thread's records appear in call order.
    for (const QByteArray &record : records) {
        ASSERT_TRUE(kRecordPattern.match(QString::fromUtf8(record)).hasMatch()) << record.constData();
        const QByteArray message = record.mid(record.indexOf("]: ") + 3);
        messages.insert(message);
        const int t = message.mid(1, message.indexOf(' ') - 1).toInt();
        const int i = message.mid(message.indexOf('#') + 1).toInt();
        EXPECT_GT(i, lastSeen[t]);
        lastSeen[t] = i;
    }
    EXPECT_EQ(messages.size(), kThreads * kPerThread);
    EXPECT_GE(rotatedFiles(folder()).size(), 3);
    EXPECT_EQ(m_system.count("error rotating log files"), 0);
}

// --- the real system log ---------------------------------------------------------------------------

// The logger's end of a /dev/log of the test's own: a datagram socket at `path`, read all along by a
// thread (a queue nobody reads, ten datagrams, would block the writer).
class DevLogListener {
public:
    explicit DevLogListener(const QByteArray &path) : m_path(path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = -1;
            return;
        }
        timeval timeout{0, 100'000};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        m_reader = std::thread([this] {
            char buffer[8192];
            while (!m_stop.load()) {
                const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
                if (n > 0) {
                    std::lock_guard lock(m_mutex);
                    m_datagrams.append(QByteArray(buffer, int(n)));
                }
            }
        });
    }
    ~DevLogListener()
    {
        if (m_fd < 0)
            return;
        ::unlink(m_path.constData());
        m_stop.store(true);
        m_reader.join();
        ::close(m_fd);
    }
    bool active() const { return m_fd >= 0; }
    // The datagrams read so far, once one holds each of the texts (or after five seconds).
    QList<QByteArray> receive(const QList<QByteArray> &texts)
    {
        const auto holdsAll = [&] {
            return std::all_of(texts.cbegin(), texts.cend(), [&](const QByteArray &text) {
                return std::any_of(m_datagrams.cbegin(), m_datagrams.cend(),
                                   [&](const QByteArray &d) { return d.contains(text); });
            });
        };
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard lock(m_mutex);
                if (holdsAll())
                    return m_datagrams;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::lock_guard lock(m_mutex);
        return m_datagrams;
    }

private:
    QByteArray m_path;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    QList<QByteArray> m_datagrams;
    std::thread m_reader;
};

// Run by the test below in a process of its own, whose /dev/log is the test's socket: logs two records
// with the default sink into the folder it is given.
TEST(LogManagerSyslogWriter, DISABLED_WritesTwoRecords)
{
    const QString folder = qEnvironmentVariable("ORDELLA_SYSLOG_WRITER_FOLDER");
    ASSERT_FALSE(folder.isEmpty());
    LogManager log(folder);
    log.log(LogLevel::warning, QStringLiteral("syslog probe"));
    log.log(LogLevel::critical, QStringLiteral("syslog probe 2"));
    ASSERT_TRUE(log.flush());
}

namespace {
constexpr int kNoNamespace = 77;

// Starts this test program's writer above in a private mount namespace, with the listener's socket
// mounted on /dev/log there (the machine's /dev/log is left alone); its exit status, or kNoNamespace
// when a mount namespace cannot be had (it needs root).
int runWriterWithOwnDevLog(const QByteArray &socketPath, const QString &folder)
{
    qputenv("ORDELLA_SYSLOG_WRITER_FOLDER", folder.toLocal8Bit());
    // The writer needs no display (in a namespace without a logger its /dev holds nothing else).
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string self = "/proc/self/exe", filter = "--gtest_filter=LogManagerSyslogWriter.DISABLED_WritesTwoRecords",
                disabled = "--gtest_also_run_disabled_tests";
    char *argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    const pid_t child = ::fork();
    if (child == 0) {
        // Only system calls between the fork and the exec.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(kNoNamespace);
        struct stat st {};
        if (::lstat("/dev/log", &st) != 0) {
            // No logger on this machine: a /dev of the namespace's own, holding only the mount point.
            if (::mount("tmpfs", "/dev", "tmpfs", 0, "mode=0755") != 0)
                ::_exit(kNoNamespace);
            const int fd = ::open("/dev/log", O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
            if (fd < 0)
                ::_exit(kNoNamespace);
            ::close(fd);
        }
        if (::mount(socketPath.constData(), "/dev/log", nullptr, MS_BIND, nullptr) != 0)
            ::_exit(kNoNamespace);
        ::execv(argv[0], argv);
        ::_exit(127);
    }
    qunsetenv("ORDELLA_SYSLOG_WRITER_FOLDER");
    if (platform.isNull())
        qunsetenv("QT_QPA_PLATFORM");
    else
        qputenv("QT_QPA_PLATFORM", platform);
    if (child < 0)
        return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
} // namespace

TEST_F(LogManagerFiles, DefaultSinkSendsRecordsToSyslogWithTheLevelsPriority)
{
    const QByteArray socketPath = QFile::encodeName(m_dir.filePath(QStringLiteral("log")));
    DevLogListener listener(socketPath);
    ASSERT_TRUE(listener.active()) << "cannot bind " << socketPath.constData();
    const int status = runWriterWithOwnDevLog(socketPath, folder());
    if (status == kNoNamespace)
        ORDELLA_SKIP_WITHOUT_SESSION("a private mount namespace needs root (CI runs as root)");
    ASSERT_EQ(status, 0) << "the writer failed";
    const QByteArray file = readAll(logFile());
    const QList<QByteArray> records = file.split('\n');
    ASSERT_GE(records.size(), 2);
    const QList<QByteArray> datagrams = listener.receive({records[0], records[1]});
    auto find = [&](const QByteArray &record) {
        for (const QByteArray &d : datagrams) {
            if (d.contains(record))
                return d;
        }
        return QByteArray();
    };
    // <priority> = facility user (8) + severity: warning 4, critical 2.
    const QByteArray warning = find(records[0]);
    const QByteArray critical = find(records[1]);
    EXPECT_TRUE(warning.startsWith("<12>")) << warning.constData();
    EXPECT_TRUE(critical.startsWith("<10>")) << critical.constData();
    EXPECT_TRUE(warning.contains("Ordella[")) << warning.constData();
}
