// CPU time the recording overlay costs while it animates: the real overlay window on the desktop
// session (bars fed a new level every 0.03 s, the time label, the bounding shape following the bars),
// for 5 s of wall time per run, without and with the radial menu of AI tools around the bars. Reported as
// the share of one core (counter "cpu_percent"). Needs an X display (the e2e session); skipped without.
#include "ai/IntelligenceViewModel.h"
#include "core/UserDefaults.h"
#include "core/store/PersistenceController.h"
#include "overlays/FloatingRecordView.h"
#include "overlays/FloatingRecordViewModel.h"
#include "overlays/HitTestManager.h"
#include "overlays/OverlayScreenController.h"
#include "overlays/OverlayViewController.h"
#include "overlays/VoiceWaveformOverlayView.h"
#include "overlays/VoiceWaveformView.h"
#include "platform/WindowShapes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <memory>

namespace {

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_RecordingOverlayAnimating(benchmark::State &state)
{
    if (!qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        state.SkipWithError("no X display");
        return;
    }
    UserDefaults defaults(QStringLiteral("OrdellaBench"), QStringLiteral("RecordingOverlay"));
    defaults.registerDefaults(UserDefaults::builtInDefaults());
    defaults.clear();
    const bool aiTools = state.range(0) != 0;
    defaults.setValue(QStringLiteral("floatingRecordShowAITools"), aiTools);
    // The radial menu's entries: the default choice, once the AI catalogue has been read.
    QTemporaryDir storeDir;
    PersistenceController persistence(storeDir.filePath(QStringLiteral("Persistence.sqlite")));
    IntelligenceViewModel catalogue(persistence.viewContext(), defaults);
    FloatingRecordViewModel menuModel(catalogue, defaults);
    if (aiTools) {
        QElapsedTimer waited;
        waited.start();
        while (menuModel.itemsWithStop().size() < 11 && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (menuModel.itemsWithStop().size() < 11) {
            state.SkipWithError("the radial menu's entries did not arrive");
            return;
        }
    }
    const auto shapes = WindowShapes::create();
    VoiceWaveformOverlayView *model = nullptr;
    OverlayScreenController screens(HitTestManager::shared(), *shapes, {}, [&](OverlayType, int size) {
        auto owned = std::make_unique<VoiceWaveformOverlayView>(defaults);
        model = owned.get();
        owned->timerModel().start();
        auto view = std::make_unique<VoiceWaveformView>(std::move(owned));
        if (aiTools)
            view->setRadialMenu(new FloatingRecordView(menuModel, {}, size));
        return view;
    });
    screens.setFloatingRecordShowAITools(aiTools);
    screens.showAllPanels();
    OverlayViewController *panel = screens.panelFor(QGuiApplication::primaryScreen());
    panel->addOverlayImage(936, 452, OverlayType::recording, 112);

    // A speaking voice: levels between -50 and -5 dB, as the recorder's meters report them.
    int tick = 0;
    QTimer levels;
    levels.setInterval(VoiceWaveformOverlayView::kLevelInterval);
    QObject::connect(&levels, &QTimer::timeout, [&] {
        ++tick;
        model->process(float(-27.5 + 22.5 * std::sin(tick * 0.7) * std::cos(tick * 0.13)));
    });
    levels.start();
    double cpuPercent = 0;
    for (auto _ : state) {
        const double cpuStart = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(BenchSmoke::window(std::chrono::milliseconds(5000)), &loop, &QEventLoop::quit);
        loop.exec();
        cpuPercent = 100 * (processCpuSeconds() - cpuStart) / (double(wall.elapsed()) / 1000);
    }
    levels.stop();
    panel->clearOverlay();
    state.counters["cpu_percent"] = cpuPercent;
}
BENCHMARK(BM_RecordingOverlayAnimating)
    ->ArgName("aiTools")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Apply(BenchSmoke::once);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarksInThrowAwayHome<QApplication>(argc, argv);
}
