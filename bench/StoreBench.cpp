// The store's two start-up costs with a large history: opening the store file, and the retention
// clean-up that runs at every launch.
#include "core/UserDefaults.h"
#include "core/store/LogEntry.h"
#include "core/store/MaintenanceManager.h"
#include "core/store/PersistenceController.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kEntries = 100'000;

// Writes `count` history rows straight into the file, each naming its own recording in a day folder
// of `recordings`, as the recorder lays them out; every `expiredEvery`-th row is 400 days old, the
// others are from today. With `createFiles` the expired rows' recordings exist.
void stageHistory(const QString &storePath, const QString &recordings, int count, int expiredEvery,
                  bool createFiles = false)
{
    if (createFiles)
        QDir(recordings).removeRecursively();
    PersistenceController persistence(storePath);
    auto &db = persistence.store().database();
    db.exec(QStringLiteral("DELETE FROM LogEntry"));
    db.exec(QStringLiteral("BEGIN"));
    auto prepared = db.prepare(QStringLiteral("INSERT INTO LogEntry (timestamp, level, message, requestID, fileURL, "
                                              "fileDurationString) VALUES (?, 4, ?, ?, ?, '0:07')"));
    auto &insert = std::get<SqliteStatement>(prepared);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 old = now - 400LL * 24 * 3600 * 1000;
    const QString message = QStringLiteral("A transcript of a usual length, a sentence or two of dictated text.");
    for (int i = 0; i < count; ++i) {
        const bool expired = expiredEvery > 0 && i % expiredEvery == 0;
        insert.bindInt64(1, expired ? old + i : now - i);
        insert.bindText(2, message);
        insert.bindText(3, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        const QString folder = recordings + QStringLiteral("/2024/05/%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        const QString file = folder + QStringLiteral("/rec_%1.caf").arg(i);
        if (createFiles && expired) {
            QDir().mkpath(folder);
            QFile f(file);
            f.open(QIODevice::WriteOnly);
        }
        insert.bindText(4, QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));
        insert.step();
        insert.reset();
    }
    db.exec(QStringLiteral("COMMIT"));
}

struct Fixture {
    QTemporaryDir dir;
    QString storePath = dir.filePath(QStringLiteral("Persistence.sqlite"));
    QString recordings = dir.filePath(QStringLiteral("recordings"));
    UserDefaults defaults{QStringLiteral("OrdellaBench"), QStringLiteral("Store")};

    Fixture()
    {
        QDir().mkpath(recordings);
        defaults.setValue(QStringLiteral("historyRetentionDays"), 1);
        defaults.setValue(QStringLiteral("saveRecordingsFolder"), QUrl::fromLocalFile(recordings).toString());
    }
    ~Fixture() { defaults.clear(); }
};

void BM_OpenStore(benchmark::State &state)
{
    Fixture fixture;
    stageHistory(fixture.storePath, fixture.recordings, int(state.range(0)), 0);
    for (auto _ : state) {
        auto persistence = std::make_unique<PersistenceController>(fixture.storePath);
        benchmark::DoNotOptimize(persistence.get());
        state.PauseTiming();
        persistence.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenStore)->Arg(kEntries)->Unit(benchmark::kMillisecond)->Apply(BenchSmoke::once);

// range(0): entries; range(1): every n-th entry has expired (1 = all, 0 = none); range(2): 1 when
// the expired entries' recordings exist (and are removed with them), 0 when they are gone already.
void BM_HistoryCleanup(benchmark::State &state)
{
    Fixture fixture;
    for (auto _ : state) {
        state.PauseTiming();
        stageHistory(fixture.storePath, fixture.recordings, int(state.range(0)), int(state.range(1)),
                     state.range(2) != 0);
        auto persistence = std::make_unique<PersistenceController>(fixture.storePath);
        MaintenanceManager maintenance(*persistence, fixture.defaults);
        state.ResumeTiming();
        maintenance.historyCleanup();
        state.PauseTiming();
        persistence.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HistoryCleanup)
    ->Args({kEntries, 0, 0})
    ->Args({kEntries, 10, 1})
    ->Args({kEntries, 1, 0})
    ->Args({kEntries, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Apply(BenchSmoke::once);

// What the history list pays to load every entry.
void BM_FetchAllEntries(benchmark::State &state)
{
    Fixture fixture;
    stageHistory(fixture.storePath, fixture.recordings, int(state.range(0)), 0);
    PersistenceController persistence(fixture.storePath);
    FetchRequest newestFirst = LogEntry::fetchRequest();
    newestFirst.sortDescriptors = {{QStringLiteral("timestamp"), false}};
    for (auto _ : state) {
        auto rows = persistence.viewContext().fetch<LogEntry>(newestFirst);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_FetchAllEntries)->Arg(kEntries)->Unit(benchmark::kMillisecond)->Apply(BenchSmoke::once);

} // namespace

int main(int argc, char **argv)
{
    // Settings, logs and stores of the benchmark stay out of the user's own folders.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
