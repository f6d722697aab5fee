// The Substitutions tab with 1 000 rules: one keystroke in a row (its two saves and the test
// result) and the first paint of the tab (sort, table and test field).
#include "core/UserDefaults.h"
#include "core/store/PersistenceController.h"
#include "core/store/Substitution.h"
#include "ui/main/SubstitutionsModel.h"
#include "ui/main/SubstitutionsView.h"

#include "BenchMain.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRules = 1000;

void fill(ManagedObjectContext &context)
{
    for (int i = 0; i < kRules; ++i) {
        auto row = context.insertNewObject<Substitution>();
        // Because 7919 mod 1000 = 919 and 919 shares no factor with 1000, the inputs are a
        // shuffled permutation of word0 to word999: i=1 gives word919, and i=2 gives word838.
        row->setInput(QStringLiteral("word%1").arg((i * 7919) % kRules));
        row->setOutput(QStringLiteral("replacement %1").arg(i));
        row->setTimestamp(QDateTime::currentDateTime());
    }
    // One extra blank-new row, so the context holds 1001 substitutions.
    auto blank = context.insertNewObject<Substitution>();
    blank->setIsBlankNew(true);
    // A single save after all inserts rather than one per row.
    context.save();
}

void BM_FirstPaint(benchmark::State &state)
{
    QTemporaryDir dir;
    PersistenceController persistence(dir.filePath(QStringLiteral("Persistence.sqlite")));
    fill(persistence.viewContext());
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Built inside the timer, so each sample covers construction, appear and the first grab.
        SubstitutionsView view(persistence.viewContext());
        view.resize(864, 558);
        view.appear();
        const QPixmap painted = view.grab();
        // Recorded before the view goes out of scope, so its destruction is not timed.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(painted.width());
    }
}

void BM_Keystroke(benchmark::State &state)
{
    QTemporaryDir dir;
    PersistenceController persistence(dir.filePath(QStringLiteral("Persistence.sqlite")));
    fill(persistence.viewContext());
    SubstitutionsView view(persistence.viewContext());
    view.appear();
    // Arg 1: with text in the test field, so every keystroke also runs the engine over all rules.
    if (state.range(0) != 0)
        view.testInput()->setText(QStringLiteral("word1 and word2 in a sentence"));
    SubstitutionsModel *model = view.model();
    // Row 500's output column; every keystroke edits this same cell.
    const QModelIndex cell = model->index(kRules / 2, SubstitutionsModel::outputColumn);
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // ++n makes each write differ from the previous one: "typed 1", "typed 2", and so on.
        model->setData(cell, QStringLiteral("typed %1").arg(++n), Qt::EditRole);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}

} // namespace

BENCHMARK(BM_FirstPaint)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond)->Apply(BenchSmoke::once);
BENCHMARK(BM_Keystroke)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond)
    ->Apply(BenchSmoke::once);

int main(int argc, char **argv)
{
    // Must be set before the QApplication is created, so the widgets render without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksInThrowAwayHome<QApplication>(argc, argv);
}
