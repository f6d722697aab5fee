// The AI results window with 50 presets and 30 translation languages: from the call that opens it to
// its first paint (the catalogue already loaded, as in the running application).
#include "ai/IntelligenceViewModel.h"
#include "ui/ai/IntelligenceResultsActions.h"
#include "ui/ai/IntelligenceResultsController.h"

#include "core/AppConstants.h"
#include "core/UserDefaults.h"
#include "core/store/IntelligencePreset.h"
#include "core/store/PersistenceController.h"

#include "BenchMain.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTemporaryDir>
#include <QUuid>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

// Every preset is stored once, before any timing, so the store's writes and the catalogue's
// loading fall outside the measured span.
constexpr int kPresets = 50;
constexpr int kLanguages = 30;

// Every override is empty, so opening the window can run no action, paste or editor step. The
// timed span covers only the controller building the window and painting it.
struct NoActions : IntelligenceResultsActions {
    void executeActionForItemWithText(const QString &, const QString &, bool, bool,
                                      std::optional<IntelligenceActionCompletionType>) override
    {
    }
    void pasteToPreviousWindowThenClose(const QString &, bool) override {}
    void runItemInEditor(const QString &, const QString &) override {}
    void closeIntelligenceResultsWindow() override {}
    void showAIPresetsTab() override {}
    void setupMenuWithMainMenu() override {}
};

void BM_OpenToFirstPaint(benchmark::State &state)
{
    QTemporaryDir dir;
    PersistenceController persistence(dir.filePath(QStringLiteral("Persistence.sqlite")));
    // Each preset takes its loop index as its order (0 to 49) and a fresh UUID, so no two presets
    // share an identifier.
    for (int i = 0; i < kPresets; ++i) {
        auto preset = persistence.viewContext().insertNewObject<IntelligencePreset>();
        preset->setOrder(qint16(i));
        preset->setUuid(QUuid::createUuid());
        preset->setTitle(QStringLiteral("Preset %1").arg(i));
        preset->setPrompt(QStringLiteral("Rewrite the text, variant %1.").arg(i));
        preset->setModel(QStringLiteral("emulator-standard"));
    }
    // A single save after all fifty inserts, so the catalogue built from the same view context
    // sees the presets as stored.
    persistence.viewContext().save();
    QList<LocalizedLanguage> languages;
    // Languages with an empty code are skipped, and at most 30 are kept in the order the constant
    // list gives them. A shorter list leaves fewer.
    for (const LocalizedLanguage &language : AppConstants::languages()) {
        if (!language.code.isEmpty() && languages.size() < kLanguages)
            languages.append(language);
    }
    // Written to the standard defaults before the catalogue and the controller are constructed.
    UserDefaults::standard().setList(QString::fromLatin1(IntelligenceViewModel::kAiLocalizedTranslationLanguages),
                                     languages);
    IntelligenceViewModel catalogue(persistence.viewContext(), UserDefaults::standard());
    NoActions actions;
    IntelligenceResultsController controller(catalogue, actions, UserDefaults::standard(),
                                             QStringLiteral("Ordella AI Actions Dialog"));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        controller.openIntelligenceResultsWindow(QStringLiteral("hello ai"));
        // grab() renders the window into a pixmap, which makes it lay out and paint. The timer is
        // read only after it, so the first paint falls inside the span.
        const QPixmap painted = controller.window()->grab();
        // Nanoseconds to seconds for manual time. For example, 12 500 000 ns becomes 0.0125, which
        // is reported as 12.5 ms.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(painted.width());
        controller.window()->close();
        // Runs the deletions queued with deleteLater now, before the next open, instead of letting
        // them wait for an event loop that never turns here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

// With UseManualTime the reported figure is only what SetIterationTime received, so closing and
// cleanup are not counted.
BENCHMARK(BM_OpenToFirstPaint)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond)->Apply(BenchSmoke::once);

int main(int argc, char **argv)
{
    // Set before the application is constructed inside runBenchmarksInThrowAwayHome. The window is
    // then painted without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksInThrowAwayHome<QApplication>(argc, argv);
}
