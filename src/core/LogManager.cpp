/*
 * Writes timestamped records to a file in the logs folder and to a sink, syslog by default, from
 * one background writer thread. Callers on any thread only append jobs to a mutex-guarded queue.
 * The writer swaps the whole queue out and handles records, rotations, setup and flush markers in
 * queue order. A record written while the file exceeds the size limit is followed at once by a
 * rotation. flush() waits for a queued ticket, and the destructor lets the writer drain the queue
 * before joining.
 */
#include "core/LogManager.h"

#include "core/AppConstants.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace {

// strerror text is in the locale's encoding, hence fromLocal8Bit.
QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::tm localTime(std::chrono::system_clock::time_point when, long long *microsInSecond)
{
    // Splits into whole seconds and microseconds, rounding toward the past. -1 microsecond becomes
    // second -1 plus 999999 microseconds, so times before the epoch still print a valid fraction.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count();
    long long seconds = micros / 1'000'000;
    long long rest = micros % 1'000'000;
    if (rest < 0) {
        rest += 1'000'000;
        --seconds;
    }
    if (microsInSecond)
        *microsInSecond = rest;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // localtime_r fills the caller's tm instead of a shared static buffer.
    localtime_r(&t, &tm);
    return tm;
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    // write() may accept fewer bytes than asked, so the loop continues from where it stopped and
    // retries after EINTR. Any other error returns false with errno left for the caller's message.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

int openForAppend(const QString &path, bool create)
{
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC;
    if (create)
        flags |= O_CREAT;
    int fd;
    do {
        // The 0600 mode applies only when O_CREAT creates the file. O_APPEND puts every write at
        // the current end, and O_CLOEXEC keeps the descriptor out of child processes. open() is
        // retried when a signal interrupts it.
        fd = ::open(QFile::encodeName(path).constData(), flags, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

LogManager &LogManager::shared()
{
    // Never destroyed: records may be logged until the very end of the process.
    static LogManager *const instance = [] {
        // The constructor queues setup and starts the writer immediately, so records logged right
        // after this are handled in order.
        auto *manager = new LogManager(AppConstants::logsFolder()); // owned by this static for the process
        // At process exit the queue gets up to two seconds to reach the file.
        std::atexit([] { LogManager::shared().flush(std::chrono::seconds(2)); });
        return manager;
    }();
    return *instance;
}

LogManager::LogManager(QString logsFolder, qint64 sizeLimit, SystemLogSink sink)
    : m_logsFolder(std::move(logsFolder)), m_sizeLimit(sizeLimit),
      m_sink(sink ? std::move(sink) : SystemLogSink(&LogManager::sendToSyslog))
{
    // Setup is the first job, so the file is opened before any record, however early log() is
    // called.
    m_jobs.push_back(Job{JobKind::setup});
    // The thread starts last, after every member it reads in run() is initialised.
    m_writer = std::thread([this] { run(); });
}

LogManager::~LogManager()
{
    {
        std::lock_guard lock(m_mutex);
        // Setting the flag under the lock means the writer cannot miss it between its empty check
        // and its wait.
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_writer.joinable())
        m_writer.join();
    // Closed only after the join, because m_fd is touched only by the writer while it runs.
    closeFile();
}

void LogManager::log(LogLevel level, const QString &message)
{
    // The timestamp is taken at the call, so records keep the caller's time even when the writer
    // lags behind.
    enqueue(Job{JobKind::record, level, message, 0, std::chrono::system_clock::now()});
}

void LogManager::rotateLogFiles()
{
    // Queued behind the records logged before it; merging it into a rotation queued earlier would
    // leave those records in the current file.
    enqueue(Job{JobKind::rotate});
}

bool LogManager::flush(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // Once the destructor has begun, flush gives up at once and returns false.
    if (m_stopping)
        return false;
    // Tickets only grow, and the writer stores the last marker it passed. m_doneTicket >= ticket
    // therefore means every job queued before this marker has been handled.
    const std::uint64_t ticket = ++m_nextTicket;
    m_jobs.push_back(Job{JobKind::flushMarker, LogLevel::info, QString(), ticket});
    // The writer needs a notify only when it announced it is waiting; this avoids one notify per
    // job.
    if (m_writerWaiting) {
        m_writerWaiting = false;
        m_wake.notify_one();
    }
    // Returns false when the timeout passes first; the marker stays queued and is handled later.
    return m_flushed.wait_for(lock, timeout, [&] { return m_doneTicket >= ticket; });
}

QString LogManager::logFilePath() const
{
    return m_logsFolder + QStringLiteral("/app_log.txt");
}

void LogManager::enqueue(Job &&job)
{
    // The notify happens after the lock is released, so the woken writer does not block straight
    // away on the mutex.
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        if (m_writerWaiting) {
            m_writerWaiting = false;
            wake = true;
        }
    }
    if (wake)
        m_wake.notify_one();
}

void LogManager::run()
{
    // The lock is held only for the swap, so logging threads never wait on file I/O.
    std::deque<Job> batch;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            while (m_jobs.empty() && !m_stopping) {
                m_writerWaiting = true;
                m_wake.wait(lock);
            }
            m_writerWaiting = false;
            // The queue is empty here only when stopping. Jobs queued before the stop, including
            // late ones, are all handled before the thread ends.
            if (m_jobs.empty())
                return; // stopping, and everything is written
            batch.swap(m_jobs);
        }
        for (Job &job : batch) {
            switch (job.kind) {
            case JobKind::record:
                writeLogRecord(job.level, job.message, job.when);
                break;
            case JobKind::rotate:
                // Nothing since the last rotation (an earlier request, or a record that found the
                // file too large): an empty file is not moved away.
                if (logFileHoldsRecords())
                    performRotation();
                break;
            case JobKind::setup:
                setupLogFile();
                break;
            case JobKind::flushMarker: {
                // The lock is needed because flush() reads m_doneTicket under the mutex in its
                // wait predicate.
                std::lock_guard lock(m_mutex);
                m_doneTicket = job.ticket;
                m_flushed.notify_all();
                break;
            }
            }
        }
        batch.clear();
    }
}

void LogManager::setupLogFile()
{
    m_logFilePath = logFilePath();
    diagnostic(LogLevel::info, QStringLiteral("setupLogFile() - Log file URL: ") + m_logFilePath);

    // With an error_code, the filesystem calls report failure instead of throwing. is_directory
    // also accepts a folder that appeared between exists and create_directories.
    const std::filesystem::path folder(QFile::encodeName(m_logsFolder).toStdString());
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) {
        if (std::filesystem::create_directories(folder, ec) || std::filesystem::is_directory(folder)) {
            diagnostic(LogLevel::info,
                       QStringLiteral("LogManager.setupLogFile() - Log folder created at: ") + m_logsFolder);
        } else {
            diagnostic(LogLevel::error, QStringLiteral("LogManager.setupLogFile() - Failed to create log folder: ") +
                                            QString::fromStdString(ec.message()));
        }
    }

    // Creating the file as a separate step lets the creation be reported once. The append
    // descriptor is then opened without O_CREAT.
    if (!QFile::exists(m_logFilePath)) {
        const int created = openForAppend(m_logFilePath, true);
        if (created >= 0) {
            ::close(created);
            diagnostic(LogLevel::info,
                       QStringLiteral("LogManager.setupLogFile() - Log file created at: ") + m_logFilePath);
        }
    }

    const int fd = openForAppend(m_logFilePath, false);
    // On failure any previous descriptor is kept; writeLogRecord tries again when none is open.
    if (fd < 0) {
        diagnostic(LogLevel::error,
                   QStringLiteral("LogManager.setupLogFile() - Failed to open file handle: ") + errnoText(errno));
        return;
    }
    // The old descriptor is closed only after the new one opened; after a rotation, this drops the
    // handle to the moved file.
    closeFile();
    m_fd = fd;
}

void LogManager::writeLogRecord(LogLevel level, const QString &message, std::chrono::system_clock::time_point when)
{
    // A failed setup left no descriptor, so every record retries with O_CREAT until an open
    // succeeds.
    if (m_fd < 0 && !m_logFilePath.isEmpty()) {
        const int fd = openForAppend(m_logFilePath, true);
        if (fd >= 0) {
            m_fd = fd;
            diagnostic(LogLevel::info, QStringLiteral("LogManager.log(level:) - Reopened file handle on demand."));
        } else {
            diagnostic(LogLevel::error,
                       QStringLiteral("LogManager.log(level:) - Failed to reopen file handle: ") + errnoText(errno));
        }
    }

    // The size is checked before writing: with a limit of 1000 and a 1200-byte file, this record
    // is still appended, and then the file is moved away.
    const bool rotate = maintainLogFileSize(m_sizeLimit);

    const QByteArray record = formatRecord(level, message, when);
    // The sink receives the record even when the file write fails below.
    m_sink(level, record);

    if (m_fd < 0) {
        diagnostic(LogLevel::error,
                   QStringLiteral("LogManager.log(level:) - fileHandle was nil, skipping file write."));
    } else if (!writeAll(m_fd, record.constData(), record.size())) {
        diagnostic(LogLevel::error, QStringLiteral("LogManager.log(level:) - write failed: ") + errnoText(errno));
    } else {
        ::fdatasync(m_fd);
    }
    // Right after the record, on this thread: every later record (and every flush) comes after the
    // move, whichever thread logged it.
    if (rotate)
        performRotation();
}

bool LogManager::logFileHoldsRecords() const
{
    struct stat st {};
    // A missing or zero-length file counts as holding nothing, so no rotation is done.
    return !m_logFilePath.isEmpty() && ::stat(QFile::encodeName(m_logFilePath).constData(), &st) == 0 && st.st_size > 0;
}

bool LogManager::maintainLogFileSize(qint64 limit)
{
    if (m_logFilePath.isEmpty())
        return false;
    struct stat st {};
    // stat goes by path, not by descriptor, so it notices a file deleted from the folder.
    if (::stat(QFile::encodeName(m_logFilePath).constData(), &st) != 0) {
        const int error = errno;
        diagnostic(LogLevel::error,
                   QStringLiteral("LogManager.maintainLogFileSize() - error retrieving file attributes: ") +
                       errnoText(error));
        // The file was removed under us: writing on through the old handle would lose every record.
        if (error == ENOENT)
            setupLogFile();
        return false;
    }
    // Strictly greater: a file exactly at the limit is not rotated.
    return static_cast<qint64>(st.st_size) > limit;
}

void LogManager::performRotation()
{
    if (m_logFilePath.isEmpty())
        return;
    const QByteArray from = QFile::encodeName(m_logFilePath);
    // The name carries the time of the rotation, not of any record.
    const QString base = rotatedFileName(std::chrono::system_clock::now());
    // Suffixes go before the extension: a name ending "_12-00-00.txt" is tried next as
    // "_12-00-00_2.txt".
    const QString stem = base.chopped(4); // without ".txt"

    // Two rotations in one second would give the same name: never replace an earlier rotated file.
    bool moved = false;
    int error = 0;
    // Tries the plain name, then suffixes _2 through _999. EEXIST moves on to the next suffix; any
    // other error ends the loop.
    for (int attempt = 1; attempt < 1000 && !moved; ++attempt) {
        const QString name =
            attempt == 1 ? base : stem + QLatin1Char('_') + QString::number(attempt) + QStringLiteral(".txt");
        const QByteArray to = QFile::encodeName(m_logsFolder + QLatin1Char('/') + name);
        // RENAME_NOREPLACE makes the existence check and the move one step, so no existing file is
        // overwritten.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
            moved = true;
            break;
        }
        error = errno;
        if (error == EEXIST)
            continue;
        if (error == EINVAL || error == ENOSYS) {
            // File system without no-replace renames.
            if (QFile::exists(QFile::decodeName(to)))
                continue;
            // Here the check and the rename are separate steps.
            if (::rename(from.constData(), to.constData()) == 0) {
                moved = true;
                break;
            }
            error = errno;
        }
        // Any other error stops the attempts; `error` keeps its errno for the message.
        break;
    }

    if (!moved) {
        diagnostic(LogLevel::error,
                   QStringLiteral("LogManager.rotateLogFiles() - error rotating log files: ") + errnoText(error));
        return;
    }
    // Reopens app_log.txt fresh; setupLogFile closes the old descriptor, which still points at the
    // moved file.
    setupLogFile();
}

void LogManager::closeFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void LogManager::diagnostic(LogLevel level, const QString &text)
{
    // Diagnostics about the log file go only to the sink, never into the file, so failures to
    // write it can still be reported.
    m_sink(level, text.toUtf8());
}

QByteArray LogManager::formatRecord(LogLevel level, const QString &message, std::chrono::system_clock::time_point when)
{
    long long micros = 0;
    const std::tm tm = localTime(when, &micros);
    char stamp[64];
    // The fraction is printed in two parts: micros 123456 gives milliseconds 123 and then 456,
    // together ".123456". n is the length without the terminator.
    const int n =
        std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d%03d [", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(micros / 1000), int(micros % 1000));
    QByteArray record;
    const QByteArray text = message.toUtf8();
    // The 16 bytes cover the level name (at most 8 for CRITICAL), "]: " and the newline.
    record.reserve(n + 16 + text.size());
    record.append(stamp, n);
    // Level names are ASCII, so toLatin1 reproduces them exactly.
    record.append(logLevelName(level).toLatin1());
    record.append("]: ");
    record.append(text);
    record.append('\n');
    return record;
}

QString LogManager::rotatedFileName(std::chrono::system_clock::time_point when)
{
    const std::tm tm = localTime(when, nullptr);
    char name[64];
    // The name has one-second precision; performRotation adds suffixes when names collide.
    std::snprintf(name, sizeof name, "app_log_%04d-%02d-%02d_%02d-%02d-%02d.txt", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return QString::fromLatin1(name);
}

void LogManager::sendToSyslog(LogLevel level, const QByteArray &text)
{
    static std::once_flag opened;
    // openlog runs once per process; LOG_PID adds the process id to each message.
    std::call_once(opened, [] { ::openlog("Ordella", LOG_PID, LOG_USER); });
    int priority = LOG_INFO;
    switch (level) {
    case LogLevel::debug:
        priority = LOG_DEBUG;
        break;
    case LogLevel::info:
        priority = LOG_INFO;
        break;
    case LogLevel::warning:
        priority = LOG_WARNING;
        break;
    case LogLevel::error:
        priority = LOG_ERR;
        break;
    case LogLevel::critical:
        priority = LOG_CRIT;
        break;
    }
    ::syslog(priority, "%s", text.constData());
}
