#pragma once

#include "core/LogLevel.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The application's one log. log() only enqueues; a writer thread of its own formats every record,
// sends it to the system log (syslog) and appends it to "app_log.txt" in the logs folder, synced
// to disk. A file above the size limit is moved to "app_log_<yyyy-MM-dd_HH-mm-ss>.txt" after the
// record that found it too large.
class LogManager {
public:
    static constexpr qint64 kMaxLogFileSize = 5'000'000;

    // Receives every record and the log's own diagnostics; the default sends them to syslog(3).
    using SystemLogSink = std::function<void(LogLevel level, const QByteArray &text)>;

    // The process-wide log in AppConstants::logsFolder(); made on first use, never destroyed.
    static LogManager &shared();

    // A log of its own in `logsFolder` (tests, benchmarks); the destructor writes what is queued.
    explicit LogManager(QString logsFolder, qint64 sizeLimit = kMaxLogFileSize, SystemLogSink sink = {});
    ~LogManager();
    LogManager(const LogManager &) = delete;
    LogManager &operator=(const LogManager &) = delete;

    // Any thread; returns at once. Records from one thread are written in call order.
    void log(LogLevel level, const QString &message);

    // Requests a rotation after every record logged before the call. A request that finds the file
    // empty does nothing, so repeated requests with no record between them rotate once.
    void rotateLogFiles();

    // Waits until everything enqueued before the call is written, at most `timeout`.
    // Returns false on time-out. For shutdown and tests, never for the GUI thread's normal work.
    bool flush(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    QString logFilePath() const;
    QString logsFolder() const { return m_logsFolder; }

    // "2025-03-14 09:26:53.589793 [INFO]: message\n" for the given wall-clock time.
    static QByteArray formatRecord(LogLevel level, const QString &message, std::chrono::system_clock::time_point when);
    // The name a rotation at `when` gives: "app_log_yyyy-MM-dd_HH-mm-ss.txt".
    static QString rotatedFileName(std::chrono::system_clock::time_point when);

    // The default sink: syslog(3) with ident "Ordella".
    static void sendToSyslog(LogLevel level, const QByteArray &text);

private:
    enum class JobKind { record, rotate, setup, flushMarker };
    struct Job {
        JobKind kind;
        LogLevel level = LogLevel::info;
        QString message;
        std::uint64_t ticket = 0;
        // When the record was logged: the writer may get to it much later (one disk sync per record).
        std::chrono::system_clock::time_point when{};
    };

    void enqueue(Job &&job);
    void run();
    void setupLogFile();
    void writeLogRecord(LogLevel level, const QString &message, std::chrono::system_clock::time_point when);
    // True when the file is above the limit: the record about to be written is followed by a rotation.
    bool maintainLogFileSize(qint64 limit);
    bool logFileHoldsRecords() const;
    // Moves the file away and starts a fresh one.
    void performRotation();
    void closeFile();
    void diagnostic(LogLevel level, const QString &text);

    const QString m_logsFolder;
    const qint64 m_sizeLimit;
    SystemLogSink m_sink;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_flushed;
    std::deque<Job> m_jobs;
    bool m_writerWaiting = false;
    bool m_stopping = false;
    std::uint64_t m_nextTicket = 0;
    std::uint64_t m_doneTicket = 0;

    // Touched only by the writer thread.
    int m_fd = -1;
    QString m_logFilePath;

    std::thread m_writer;
};
