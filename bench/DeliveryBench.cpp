// Text delivery on the X server, into a window of another client (the e2e session's target window,
// which must be running and focused: `target-window.sh start`). Needs DISPLAY and ORDELLA_E2E_DIR.
//
// BM_TypeMixedText: 2 000 characters (ASCII, accented letters, dashes, CJK, symbols; about a third
// need a remapped key) typed by XTest; counters: characters per second until the last key was
// posted and until the target showed the whole text (its content is mirrored every 30 ms), and
// the number of wrong characters.
// BM_PasteKeystroke: from the text being handed over until the paste keystroke was posted (the
// clipboard saved in every format, the text put on it, the window's rules looked up).
#include "transcription/delivery/AccesibilityController.h"
#include "transcription/delivery/ClipboardHelper.h"
#include "transcription/delivery/FrontmostAppClassifier.h"

#include "core/UserDefaults.h"
#include "platform/ClipboardAccess.h"
#include "platform/KeyChordPoster.h"
#include "platform/RunningApplications.h"
#include "platform/WindowSystem.h"
#include "platform/x11/X11TextTyper.h"

#include "BenchMain.h"
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Without the environment variable, the shared folder is taken three levels above the benchmark
// binary's directory.
QString e2eScript(const QString &name)
{
    QString shared = qEnvironmentVariable("ORDELLA_SHARED");
    if (shared.isEmpty())
        shared = QCoreApplication::applicationDirPath() + QStringLiteral("/../../../shared"); // <checkout>/build/bench
    return shared + QStringLiteral("/e2e/") + name;
}

bool targetWindow(const QString &command)
{
    // True only when the script exits with 0. The callers in this file ignore the result.
    return QProcess::execute(QStringLiteral("bash"), {e2eScript(QStringLiteral("target-window.sh")), command}) == 0;
}

// What the target window holds (its mirror file).
QString targetText()
{
    // If the mirror file cannot be opened, the result is an empty string, which never equals a
    // non-empty expected text.
    QFile file(qEnvironmentVariable("ORDELLA_E2E_DIR") + QStringLiteral("/target-window.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString mixedText(int length)
{
    const QString pieces[] = {QStringLiteral("Hello, "), QStringLiteral("wörld "), QStringLiteral("– "),
                              QStringLiteral("你好 "),   QStringLiteral("✓ "),     QStringLiteral("Grüße, "),
                              QStringLiteral("ÄÖÜ "),    QStringLiteral("€5 "),    QStringLiteral("naïve café; "),
                              QStringLiteral("ψ→λ "),    QStringLiteral("über "),  QStringLiteral("日本語 ")};
    QString text;
    // Cycles through the twelve pieces until the text reaches at least `length` UTF-16 units, then
    // cuts it. For length 10, "Hello, " (7) plus "wörld " (6) gives 13 units, cut to "Hello, wör".
    // Every piece is in the Basic Multilingual Plane, so units equal characters.
    for (int i = 0; text.size() < length; ++i)
        text += pieces[i % std::size(pieces)];
    return text.left(length);
}

// Compares code points position by position and adds the length difference. Expected "abc" against
// actual "abxd" gives 1 for the length plus 1 for c≠x, so 2.
int wrongCharacters(const QString &expected, const QString &actual)
{
    const QList<uint> a = expected.toUcs4();
    const QList<uint> b = actual.toUcs4();
    int wrong = int(std::abs(a.size() - b.size()));
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        wrong += a[i] != b[i];
    return wrong;
}

// Polls the mirror every 2 ms. It returns false once the deadline passes without an exact match.
bool waitForTarget(const QString &text, int seconds)
{
    const QDeadlineTimer deadline(std::chrono::seconds{seconds});
    while (!deadline.hasExpired()) {
        if (targetText() == text)
            return true;
        QThread::msleep(2);
    }
    return false;
}

void BM_TypeMixedText(benchmark::State &state)
{
    if (qEnvironmentVariable("ORDELLA_E2E_DIR").isEmpty()) {
        state.SkipWithError("needs the e2e session's target window");
        return;
    }
    X11TextTyper typer;
    const QString text = mixedText(int(state.range(0)));
    double posted = 0, shown = 0;
    int wrong = 0;
    for (auto _ : state) {
        // Cleared before the clock starts, so the mirror only ever holds this round's typing.
        targetWindow(QStringLiteral("clear"));
        const auto start = Clock::now();
        typer.typeText(text);
        const auto sent = Clock::now();
        // The result is ignored: a timeout still ends the round, and its shown time then includes
        // the full 30 s wait.
        waitForTarget(text, 30);
        const auto seen = Clock::now();
        // The benchmark's own time is posting only; the time until the text was shown goes only
        // into the counter.
        state.SetIterationTime(std::chrono::duration<double>(sent - start).count());
        posted += std::chrono::duration<double>(sent - start).count();
        shown += std::chrono::duration<double>(seen - start).count();
        wrong += wrongCharacters(text, targetText());
    }
    // Counts code points over all rounds. For example, 2000 characters × 5 rounds = 10 000; if
    // posting took 4 s in total, that gives 2500 characters per second.
    const double characters = double(text.toUcs4().size()) * double(state.iterations());
    state.counters["posted_chars_per_s"] = characters / posted;
    state.counters["shown_chars_per_s"] = characters / shown;
    state.counters["wrong_chars"] = wrong;
}
BENCHMARK(BM_TypeMixedText)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Apply(BenchSmoke::once);

void BM_PasteKeystroke(benchmark::State &state)
{
    if (qEnvironmentVariable("ORDELLA_E2E_DIR").isEmpty()) {
        state.SkipWithError("needs the e2e session's target window");
        return;
    }
    // 0: the clipboard is ours; 1: another client (xclip) holds it.
    const bool foreign = state.range(0) == 1;
    // The store's name carries a fresh UUID, so no two runs share it.
    UserDefaults defaults(QStringLiteral("OrdellaBench"),
                          QStringLiteral("Delivery-") + QUuid::createUuid().toString(QUuid::Id128));
    std::shared_ptr<WindowSystem> windows = WindowSystem::create();
    std::shared_ptr<KeyChordPoster> keys = KeyChordPoster::create();
    std::shared_ptr<ClipboardAccess> clipboard = ClipboardAccess::create();
    auto helper = std::make_shared<ClipboardHelper>(clipboard, keys);
    AccesibilityController controller(helper, keys, std::make_shared<X11TextTyper>(),
                                      std::make_shared<FrontmostAppClassifier>(windows, RunningApplications::create()),
                                      defaults, AccesibilityController::Timing{std::chrono::milliseconds(20)});
    bool sent = false;
    // The lambda captures `sent` by reference. The controller is destroyed with this function, so
    // the capture never outlives it.
    QObject::connect(&controller, &AccesibilityController::pasteKeystrokeSent, [&sent] { sent = true; });
    targetWindow(QStringLiteral("clear"));
    double total = 0;
    for (auto _ : state) {
        // xclip takes the clipboard away from this process. The loop then waits up to 2 s, running
        // events in steps of at most 5 ms, until the clipboard reports the text.
        if (foreign) {
            QProcess xclip;
            xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard")});
            xclip.waitForStarted();
            xclip.write("user text");
            xclip.closeWriteChannel();
            xclip.waitForFinished();
            QDeadlineTimer owned(2000);
            while (clipboard->text() != QStringLiteral("user text") && !owned.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        } else {
            clipboard->setText(QStringLiteral("user text"));
        }
        // Reset before the clock starts, so a signal left over from the previous round cannot end
        // this one.
        sent = false;
        const auto start = Clock::now();
        controller.injectTextViaPaste(QStringLiteral("x"));
        const QDeadlineTimer deadline(std::chrono::seconds(10));
        while (!sent && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (!sent) {
            // Aborts the whole case: the remaining rounds do not run, and the program exits with
            // failure.
            state.SkipWithError("the paste keystroke was not sent within 10 s");
            return;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        // The restore (20 ms later) before the next round.
        QDeadlineTimer settle(150);
        while (!settle.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // The mean per round. For example, 50 rounds totalling 0.6 s give 12 ms.
    state.counters["text_to_keystroke_ms"] = total * 1000.0 / double(state.iterations());
}
// Arg 0 keeps the clipboard owned here; Arg 1 hands it to another client first.
BENCHMARK(BM_PasteKeystroke)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->Apply(BenchSmoke::once);

} // namespace

int main(int argc, char **argv)
{
    // A GUI application, for the clipboard and the window system, with no offscreen platform, so
    // the real display named by DISPLAY is used.
    return runBenchmarksInThrowAwayHome<QGuiApplication>(argc, argv);
}
