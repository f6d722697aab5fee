// What showing an overlay costs on the desktop session: from showOverlay() to the overlay window
// mapped with its bounding and input shapes set, the X server having handled every request (one
// round trip at the end). Needs an X display (the e2e session); skipped without.
#include "core/UserDefaults.h"
#include "overlays/HitTestManager.h"
#include "overlays/OverlayDisplayController.h"
#include "overlays/OverlayScreenController.h"
#include "overlays/PlainOverlayView.h"
#include "platform/WindowShapes.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

void roundTrip()
{
    const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11->connection();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

void BM_ShowOverlayToMappedWithShapes(benchmark::State &state)
{
    if (!qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        state.SkipWithError("no X display");
        return;
    }
    UserDefaults defaults(QStringLiteral("OrdellaBench"), QStringLiteral("Overlays"));
    defaults.registerDefaults(UserDefaults::builtInDefaults());
    defaults.clear();
    const auto shapes = WindowShapes::create();
    OverlayScreenController screens(HitTestManager::shared(), *shapes, {},
                                    [](OverlayType type, int) { return std::make_unique<PlainOverlayView>(type); });
    OverlayDisplayHooks hooks;
    hooks.appStatus = [] { return AppActivity::recording; };
    OverlayDisplayController display(screens, defaults, hooks);
    screens.showAllPanels();
    bool displayed = false;
    QObject::connect(&display, &OverlayDisplayController::overlayDisplayed, [&] { displayed = true; });

    int i = 0;
    for (auto _ : state) {
        displayed = false;
        // Alternating types: every round removes one overlay and shows another size.
        display.showOverlay(++i % 2 ? OverlayType::recording : OverlayType::button, true, true);
        const QDeadlineTimer deadline(std::chrono::seconds(10));
        while (!displayed && !deadline.hasExpired())
            QCoreApplication::processEvents();
        if (!displayed) {
            state.SkipWithError("the overlay was not displayed within 10 s");
            break;
        }
        roundTrip();
    }
    display.removeOverlay(true, true);
    roundTrip();
}
BENCHMARK(BM_ShowOverlayToMappedWithShapes)
    ->Unit(benchmark::kMillisecond)
    ->Apply([](benchmark::internal::Benchmark *b) {
        if (BenchSmoke::enabled())
            b->Iterations(1);
        else
            b->MinTime(2.0);
    });

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarksInThrowAwayHome<QApplication>(argc, argv);
}
