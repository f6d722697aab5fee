// The History tab over 100 000 entries: the first rows painted after the tab is built and shown,
// one scroll step (a wheel notch of three lines, with the pages read on the way) and the memory the
// tab adds.
#include "core/UserDefaults.h"
#include "core/store/LogEntry.h"
#include "core/store/PersistenceController.h"
#include "ui/history/HistoryListModel.h"
#include "ui/history/HistoryView.h"

#include "BenchMain.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <malloc.h>
#include <memory>
#include <numeric>
#include <time.h>
#include <vector>

namespace {

// Number of log rows the store is filled with; timestamps go back 37 s per row, so the oldest is
// 99 999 × 37 = 3 699 963 s old, which still fits an int.
constexpr int kEntries = 100000;

// Bytes allocated and not yet freed (the heap and large blocks): what the tab itself holds, which
// the resident size hides when freed memory of earlier work is reused.
double allocatedMegabytes()
{
    const struct mallinfo2 info = mallinfo2();
    // The sum of in-use heap bytes and mmap'd block bytes over 1024²: 3 145 728 bytes gives 3.0.
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// CPU time this thread has used, in milliseconds: 2 s and 500 000 000 ns give 2500.0.
double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// Filled once and shared by every benchmark; dir is declared before path so that path is built
// inside an existing temporary directory, which is removed with the Store.
struct Store {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Persistence.sqlite"));

    Store()
    {
        // Scoped to the constructor: each benchmark opens its own controller on the same file, so
        // the rows must be saved before this one ends.
        PersistenceController persistence(path);
        auto &context = persistence.viewContext();
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < kEntries; ++i) {
            auto entry = context.insertNewObject<LogEntry>();
            entry->setTimestamp(now.addSecs(-i * 37));
            // Levels cycle through 0 to 4.
            entry->setLevel(qint16(i % 5));
            entry->setMessage(QStringLiteral("Entry %1: the quick brown fox jumps over the lazy dog, and a few more "
                                             "words so that some rows wrap onto a second line in the list.")
                                  .arg(i));
            entry->setRequestID(QUuid::createUuid());
            entry->setFileURL(QUrl::fromLocalFile(QStringLiteral("/nonexistent/rec%1.caf").arg(i)));
            // Zero-padded to two digits: i = 7 gives "0:07", i = 65 gives "0:05".
            entry->setFileDurationString(QStringLiteral("0:%1").arg(i % 60, 2, 10, QLatin1Char('0')));
        }
        // Any save error aborts the run, since every benchmark measures the filled store.
        if (auto error = context.save())
            qFatal("could not fill the store: %s", qPrintable(error->description()));
    }
};

// The function-local static fills the store on the first call only; later calls return the same
// one.
Store &store()
{
    static Store s;
    return s;
}

HistoryEnvironment environment(PersistenceController &persistence)
{
    HistoryEnvironment env;
    env.context = &persistence.viewContext();
    return env;
}

// Each iteration times building, showing and grabbing a fresh view; grab renders the widget into a
// pixmap, so the time covers the first painted rows.
void BM_FirstPaint(benchmark::State &state)
{
    PersistenceController persistence(store().path);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        HistoryView view(environment(persistence));
        view.resize(864 - 180, 558);
        view.show();
        const QPixmap painted = view.grab();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(painted.width());
        view.hide();
    }
}

// The view is built and shown once, outside the timed loop, so each iteration measures only one
// step from wherever the previous step left the list.
void BM_ScrollStep(benchmark::State &state)
{
    PersistenceController persistence(store().path);
    HistoryView view(environment(persistence));
    view.resize(864 - 180, 558);
    view.show();
    QApplication::processEvents();
    QScrollBar *bar = view.listView()->verticalScrollBar();
    QWidget *viewport = view.listView()->viewport();
    std::vector<double> steps;
    std::vector<double> cpuSteps; // this thread's own work: the wall time also holds waits for a busy machine
    for (auto _ : state) {
        QElapsedTimer timer;
        const double cpuBefore = threadCpuMilliseconds();
        timer.start();
        bar->setValue(bar->value() + 3 * bar->singleStep());
        // Paints at once instead of queuing an update, so the paint falls inside the timed step.
        viewport->repaint();
        QApplication::processEvents(); // the list lays out the rows of a page read on the way
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        steps.push_back(seconds * 1000);
        cpuSteps.push_back(threadCpuMilliseconds() - cpuBefore);
        state.SetIterationTime(seconds);
    }
    std::sort(steps.begin(), steps.end());
    std::sort(cpuSteps.begin(), cpuSteps.end());
    // With 3000 steps the index is 2970, the 2971st fastest step.
    state.counters["cpu_p99_ms"] = cpuSteps[cpuSteps.size() * 99 / 100];
    state.counters["cpu_mean_ms"] =
        std::accumulate(cpuSteps.begin(), cpuSteps.end(), 0.0) / double(std::max<size_t>(1, cpuSteps.size()));
    state.counters["p99_ms"] = steps[steps.size() * 99 / 100];
    state.counters["slowest_ms"] = steps.back();
    // Steps slower than 16 ms.
    state.counters["over_16ms"] = double(std::count_if(steps.begin(), steps.end(), [](double ms) { return ms > 16; }));
    // Rows the model holds after all steps, which grows as pages are read.
    state.counters["rows_loaded"] = view.model()->rowCount();
}

void BM_Memory(benchmark::State &state)
{
    PersistenceController persistence(store().path);
    for (auto _ : state) {
        const double before = allocatedMegabytes();
        // Held in a unique_ptr so that the view is freed at the end of each iteration.
        auto view = std::make_unique<HistoryView>(environment(persistence));
        view->resize(864 - 180, 558);
        view->show();
        QApplication::processEvents();
        // Deep into the list: 50 pages read.
        for (int i = 0; i < 50; ++i)
            view->model()->fetchMore({});
        QApplication::processEvents();
        view->grab();
        state.counters["added_MB"] = allocatedMegabytes() - before;
        // Rows held after the 50 fetchMore calls.
        state.counters["rows_loaded"] = view->model()->rowCount();
    }
}

} // namespace

BENCHMARK(BM_Memory)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply(BenchSmoke::once);
// Manual time: only the span set by SetIterationTime counts, not the hide at the end of each
// iteration.
BENCHMARK(BM_FirstPaint)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond)->Apply(BenchSmoke::once);
BENCHMARK(BM_ScrollStep)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMillisecond)->Apply(BenchSmoke::once);

int main(int argc, char **argv)
{
    // Set before the QApplication is created, so widgets show and paint without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksInThrowAwayHome<QApplication>(argc, argv, [] { store(); });
}
