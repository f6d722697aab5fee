// Time from an input event to its handler: in process (the event tap's routing of a bound key with
// the rows cached in memory) and on the X server (an XTest key press of another client until the
// hook's handler runs: server, socket and our dispatch together, so an upper bound of the time from
// the event's arrival to the handler). The X benchmarks need a display.
#include "core/UserDefaults.h"
#include "core/store/PersistenceController.h"
#include "core/store/UserShortcut.h"
#include "input/DatabaseHelpers.h"
#include "input/EventTapManager.h"
#include "input/HotKeyRegistry.h"
#include "input/InputHooks.h"
#include "input/KeyboardShortcutManager.h"
#include "input/MouseShortcutManager.h"
#include "platform/x11/X11InputConnection.h"
#include "platform/x11/X11InputHook.h"
#include "platform/x11/XcbReply.h"

#include "BenchMain.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <xcb/xtest.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A hook that only hands events to the tap.
class BenchHook final : public InputHook {
public:
    bool install() override { return true; }
    void uninstall() override {}
    bool isInstalled() const override { return true; }
    void setEventHandler(EventHandler handler) override { eventHandler = std::move(handler); }
    void setHotKeyHandler(HotKeyHandler) override {}
    void setKeyActivityHandler(ActivityHandler) override {}
    void setPointerPressHandler(PointerPressHandler) override {}
    GrabFailures setRoutedKeys(const std::set<std::uint16_t> &) override { return {}; }
    GrabFailures setRoutedMouseButtons(const std::set<int> &) override { return {}; }
    GrabStatus grabHotKey(const KeyCombination &) override { return GrabStatus::ok; }
    void ungrabHotKey(const KeyCombination &) override {}
    bool grabKeyboard(std::uintptr_t) override { return true; }
    void ungrabKeyboard() override {}
    bool isKeyboardGrabbed() const override { return false; }
    EventHandler eventHandler;
};

struct Shortcuts {
    QTemporaryDir dir;
    PersistenceController persistence{dir.filePath(QStringLiteral("Persistence.sqlite"))};
    UserDefaults defaults{QStringLiteral("Ordella"),
                          QStringLiteral("Bench-") + QUuid::createUuid().toString(QUuid::Id128)};
    std::vector<std::shared_ptr<UserShortcut>> cached;

    Shortcuts()
    {
        auto &context = persistence.viewContext();
        for (int i = 0; i < 13; ++i) {
            auto row = context.insertNewObject<UserShortcut>();
            row->setUuid(QUuid::createUuid());
            row->setShortcutActionRawValue(QStringLiteral("recordAndTranscribe"));
            row->setShortcutString(QStringLiteral("x"));
            row->setModifierEventKeyCode(i == 12 ? 111 : -1); // F12 on the last row
        }
        context.save();
        cached = DatabaseHelpers::getAllUserShortcuts(context);
        InputHooks hooks;
        hooks.cachedUserShortcuts = [this] { return cached; };
        hooks.shouldHandleAsGlobal = [] { return true; };
        InputServices::installInputHooks(std::move(hooks));
    }
    ~Shortcuts()
    {
        InputServices::installInputHooks({});
        defaults.clear();
    }
};

void BM_TapRoutesBoundKey(benchmark::State &state)
{
    Shortcuts shortcuts;
    BenchHook hook;
    HotKeyRegistry registry(hook, shortcuts.defaults);
    KeyboardShortcutManager keyboard(shortcuts.persistence.viewContext(), registry, shortcuts.defaults);
    MouseShortcutManager mouse;
    EventTapManager tap(hook, keyboard, mouse);
    keyboard.updateKeysSetFromUserShortcuts();
    InputEvent down;
    down.type = InputEventType::keyDown;
    down.keyCode = 111;
    down.modifierFlags = ModifierFlags::nonCoalesced;
    InputEvent up = down;
    up.type = InputEventType::keyUp;
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(hook.eventHandler(++n % 2 ? down : up));
        if (n % 64 == 0) {
            state.PauseTiming();
            QCoreApplication::processEvents(); // the queued actions
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_TapRoutesBoundKey)->Apply(BenchSmoke::once);

void BM_TapPassesUnboundKey(benchmark::State &state)
{
    Shortcuts shortcuts;
    BenchHook hook;
    HotKeyRegistry registry(hook, shortcuts.defaults);
    KeyboardShortcutManager keyboard(shortcuts.persistence.viewContext(), registry, shortcuts.defaults);
    MouseShortcutManager mouse;
    EventTapManager tap(hook, keyboard, mouse);
    keyboard.updateKeysSetFromUserShortcuts();
    InputEvent event;
    event.type = InputEventType::keyDown;
    event.keyCode = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(hook.eventHandler(event));
}
BENCHMARK(BM_TapPassesUnboundKey)->Apply(BenchSmoke::once);

// Another client typing through XTest.
class Injector {
public:
    Injector() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~Injector() { xcb_disconnect(m_connection); }
    bool isValid() const { return !xcb_connection_has_error(m_connection); }
    void key(std::uint8_t xKey, bool press)
    {
        xcb_test_fake_input(m_connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, xKey, XCB_CURRENT_TIME, XCB_NONE, 0,
                            0, 0);
        xcb_flush(m_connection);
    }
    // A round trip: everything sent before has been processed by the server.
    void sync()
    {
        XcbReply<xcb_get_input_focus_reply_t> reply(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

private:
    xcb_connection_t *m_connection;
};

// Until the handler has run (or a second has passed).
bool pumpUntil(const bool &flag)
{
    const QDeadlineTimer deadline(1000);
    while (!flag && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return flag;
}

void xEventToHandler(benchmark::State &state, std::uint8_t xKey, bool routed)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no X display");
        return;
    }
    auto connection = X11InputConnection::shared();
    Injector injector;
    if (!connection || !injector.isValid()) {
        state.SkipWithError("no X connection");
        return;
    }
    X11InputHook hook(connection);
    if (!hook.install()) {
        state.SkipWithError("no XInput 2.2");
        return;
    }
    if (routed)
        hook.setRoutedKeys({111}); // F12, let through to the focused window
    Clock::time_point handled;
    Clock::time_point read;
    bool seen = false;
    hook.setEventHandler([&](const InputEvent &event) {
        if (event.type == InputEventType::keyDown ||
            (event.type == InputEventType::flagsChanged && event.modifierFlags != ModifierFlags::nonCoalesced)) {
            handled = Clock::now();
            read = connection->lastReadTime();
            seen = true;
        }
        return false;
    });
    double sentToHandler = 0;
    for (auto _ : state) {
        seen = false;
        const auto sent = Clock::now();
        injector.key(xKey, true);
        if (!pumpUntil(seen)) {
            state.SkipWithError("the event did not arrive");
            break;
        }
        // Manual time: from the event's arrival (read from the socket) to the handler.
        state.SetIterationTime(std::chrono::duration<double>(handled - read).count());
        sentToHandler += std::chrono::duration<double, std::micro>(handled - sent).count();
        injector.key(xKey, false);
        injector.sync();
        QCoreApplication::processEvents();
    }
    injector.key(xKey, false);
    injector.sync();
    // Including the X server: from the other client's request to the handler.
    state.counters["sent_to_handler_us"] = benchmark::Counter(sentToHandler / double(state.iterations()));
}

void BM_XKeyPressToHandler(benchmark::State &state)
{
    xEventToHandler(state, 96, true);
}
BENCHMARK(BM_XKeyPressToHandler)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300)
    ->Apply(BenchSmoke::once);

void BM_XModifierPressToHandler(benchmark::State &state)
{
    xEventToHandler(state, 108, false);
}
BENCHMARK(BM_XModifierPressToHandler)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300)
    ->Apply(BenchSmoke::once);

// Context switches of this process's threads (GUI and the grab watchdog) so far.
long contextSwitches()
{
    long total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLong();
        }
    }
    return total;
}

// An installed hook with its hot key and routed key, idle for one second: the wake-ups it costs.
void BM_XIdleWakeupsPerSecond(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no X display");
        return;
    }
    auto connection = X11InputConnection::shared();
    if (!connection) {
        state.SkipWithError("no X connection");
        return;
    }
    X11InputHook hook(connection);
    hook.install();
    hook.setRoutedKeys({111});
    hook.grabHotKey({1, ModifierFlags::option});
    QCoreApplication::processEvents();
    long switches = 0;
    for (auto _ : state) {
        const long before = contextSwitches();
        QEventLoop idle;
        QTimer::singleShot(1000, &idle, &QEventLoop::quit);
        idle.exec();
        switches += contextSwitches() - before;
    }
    state.counters["wakeups_per_s"] = benchmark::Counter(double(switches) / double(state.iterations()));
}
BENCHMARK(BM_XIdleWakeupsPerSecond)->Unit(benchmark::kMillisecond)->Iterations(3)->Apply(BenchSmoke::once);

// A routed key whose handler does not answer (a hung GUI thread): time until the other client's
// window has the key, which the grab watchdog hands over.
void BM_XHungHandlerToWindow(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no X display");
        return;
    }
    auto connection = X11InputConnection::shared();
    Injector injector;
    if (!connection || !injector.isValid()) {
        state.SkipWithError("no X connection");
        return;
    }
    X11InputHook hook(connection);
    hook.install();
    hook.setRoutedKeys({111});
    std::uint64_t expected = connection->watchdog().replays();
    for (auto _ : state) {
        ++expected;
        const auto sent = Clock::now();
        injector.key(96, true);
        injector.key(96, false);
        injector.sync();
        // The GUI thread is busy: nothing reads the connection until the watchdog has acted.
        while (connection->watchdog().replays() < expected && Clock::now() - sent < std::chrono::seconds(2))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - sent).count());
        expected = connection->watchdog().replays();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_XHungHandlerToWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Apply(BenchSmoke::once);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarksInThrowAwayHome<QCoreApplication>(argc, argv);
}
