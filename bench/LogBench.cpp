// The log's two costs: what a caller pays for one log() call (it only enqueues), and how many
// records per second the writer gets to disk with a sync after every record.
#include "core/LogManager.h"

#include <QDir>
#include <QTemporaryDir>

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

void discard(LogLevel, const QByteArray &) {}

// Memory-backed folder when there is one: the caller's cost does not depend on the disk, and the
// writer must be able to drain the backlog quickly afterwards.
QString scratchRoot(bool onDisk)
{
    if (!onDisk && QDir(QStringLiteral("/dev/shm")).exists())
        return QStringLiteral("/dev/shm");
    return QDir::tempPath();
}

void BM_LogCallerCost(benchmark::State &state)
{
    static std::unique_ptr<QTemporaryDir> dir;
    static std::unique_ptr<LogManager> log;
    if (state.thread_index() == 0) {
        log.reset(); // drains the previous run's backlog
        dir = std::make_unique<QTemporaryDir>(scratchRoot(false) + QStringLiteral("/ordella-logbench-XXXXXX"));
        log = std::make_unique<LogManager>(dir->path(), LogManager::kMaxLogFileSize * 1000, &discard);
        log->flush();
    }
    const QString message = QStringLiteral(
        "HistoryManager.saveTranscription() - saved entry for request 3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    std::vector<double> samples;
    samples.reserve(size_t(state.max_iterations));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        log->log(LogLevel::info, message);
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        samples.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    std::sort(samples.begin(), samples.end());
    if (!samples.empty()) {
        // Per thread figures, averaged over the threads.
        const auto perThread = benchmark::Counter::kAvgThreads;
        state.counters["median_us"] = benchmark::Counter(samples[samples.size() / 2] * 1e6, perThread);
        state.counters["p99_us"] = benchmark::Counter(samples[samples.size() * 99 / 100] * 1e6, perThread);
        state.counters["max_us"] = benchmark::Counter(samples.back() * 1e6, perThread);
    }
}
BENCHMARK(BM_LogCallerCost)
    ->Iterations(200000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Apply(BenchSmoke::once);
BENCHMARK(BM_LogCallerCost)
    ->Iterations(50000)
    ->Threads(4)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Apply(BenchSmoke::once);

// Records written per second, each synced to disk before the next (arg 1: on disk, 0: in memory).
void BM_LogRecordsWritten(benchmark::State &state)
{
    const bool onDisk = state.range(0) != 0;
    QTemporaryDir dir(scratchRoot(onDisk) + QStringLiteral("/ordella-logbench-XXXXXX"));
    LogManager log(dir.path(), LogManager::kMaxLogFileSize, &discard);
    log.flush();
    constexpr int kBatch = 200;
    const QString message = QStringLiteral("AudioRecorder.stop() - recording stopped after 4.2 s, 67 KB");
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            log.log(LogLevel::info, message);
        log.flush(std::chrono::minutes(5));
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_LogRecordsWritten)
    ->Arg(1)
    ->ArgName("disk")
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(BenchSmoke::once);
BENCHMARK(BM_LogRecordsWritten)
    ->Arg(0)
    ->ArgName("disk")
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(BenchSmoke::once);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
