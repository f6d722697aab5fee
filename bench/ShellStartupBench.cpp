// What starting Ordella costs on the desktop session: the time from launching the process to its
// tray icon (read from the log's own time stamps, so no polling error), the resident memory once it
// is idle, and how often the idle process wakes up. Needs the e2e session (DISPLAY); skipped without.
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::system_clock;

QString ordellaBinary()
{
    const QByteArray fromEnvironment = qgetenv("ORDELLA_BIN");
    if (!fromEnvironment.isEmpty())
        return QString::fromLocal8Bit(fromEnvironment);
    // bench/ordella_bench_ShellStartup sits beside bin/ordella in the build folder.
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(self, int(n))).dir().absoluteFilePath(QStringLiteral("../bin/ordella"));
}

// The wall-clock time of the first log record containing `text`.
std::optional<Clock::time_point> loggedAt(const QString &logPath, const QByteArray &text)
{
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.contains(text) || line.size() < 26)
            continue;
        // "yyyy-MM-dd HH:mm:ss.zzz" then three more digits of microseconds.
        const QDateTime when =
            QDateTime::fromString(QString::fromLatin1(line.left(23)), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        if (!when.isValid())
            return std::nullopt;
        const int micros = line.mid(23, 3).toInt();
        return Clock::time_point(std::chrono::milliseconds(when.toMSecsSinceEpoch()) +
                                 std::chrono::microseconds(micros));
    }
    return std::nullopt;
}

long statusField(pid_t pid, const char *field)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).simplified().split(' ').first().toLong();
    }
    return -1;
}

// Voluntary context switches of every thread: each one is a wake-up after a wait.
long wakeups(pid_t pid)
{
    long total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task) + QStringLiteral("/status"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                total += line.mid(24).trimmed().toLong();
        }
    }
    return total;
}

void stop(pid_t pid)
{
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

void BM_ShellStartup(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no X display: run inside the e2e session");
        return;
    }
    const QString binary = ordellaBinary();
    if (!QFileInfo(binary).isExecutable()) {
        state.SkipWithError("ordella binary not found (set ORDELLA_BIN)");
        return;
    }
    double trayMsTotal = 0;
    double rssKbTotal = 0;
    double wakeupsTotal = 0;
    int runs = 0;
    for (auto _ : state) {
        QTemporaryDir home(QDir::tempPath() + QStringLiteral("/ordella-bench-home-XXXXXX"));
        const QString logPath = home.path() + QStringLiteral("/.local/share/Ordella/logs/app_log.txt");
        const Clock::time_point launched = Clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            const QByteArray root = home.path().toLocal8Bit();
            ::setenv("HOME", root.constData(), 1);
            ::setenv("XDG_CONFIG_HOME", (root + "/.config").constData(), 1);
            ::setenv("XDG_DATA_HOME", (root + "/.local/share").constData(), 1);
            ::setenv("XDG_CACHE_HOME", (root + "/.cache").constData(), 1);
            // No update check against the network during the measurement.
            ::setenv("ORDELLA_APPCAST_URL", "http://127.0.0.1:9/appcast.xml", 1);
            const QByteArray path = binary.toLocal8Bit();
            ::execl(path.constData(), path.constData(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        std::optional<Clock::time_point> tray;
        for (int i = 0; i < 200 && !tray; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            tray = loggedAt(logPath, "createStatusItem() - tray icon shown");
        }
        if (!tray) {
            stop(pid);
            state.SkipWithError("ordella showed no tray icon within 10 s");
            return;
        }
        // Settled: give the deferred start-up work time to finish, then watch it idle.
        std::this_thread::sleep_for(BenchSmoke::window(std::chrono::seconds(3)));
        const long switchesBefore = wakeups(pid);
        const std::chrono::seconds idle = BenchSmoke::window(std::chrono::seconds(5));
        std::this_thread::sleep_for(idle);
        const long switchesAfter = wakeups(pid);
        const long rss = statusField(pid, "VmRSS:");
        stop(pid);

        const double trayMs = std::chrono::duration<double, std::milli>(*tray - launched).count();
        state.SetIterationTime(trayMs / 1000.0);
        trayMsTotal += trayMs;
        rssKbTotal += double(rss);
        wakeupsTotal += double(switchesAfter - switchesBefore) / double(idle.count());
        ++runs;
    }
    if (runs > 0) {
        state.counters["tray_ms"] = trayMsTotal / runs;
        state.counters["idle_rss_MB"] = rssKbTotal / runs / 1024.0;
        state.counters["idle_wakeups_per_s"] = wakeupsTotal / runs;
    }
}
BENCHMARK(BM_ShellStartup)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond)->Apply(BenchSmoke::once);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
