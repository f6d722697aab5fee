// Test hook for tests/e2e/delivery_test.sh: the text delivery on the real desktop, driven over
// standard input, before the dictation path reaches it from a microphone. Runs only when asked:
//
//   ordella_delivery_tests --gtest_also_run_disabled_tests --gtest_filter=DeliverySessionDriver.DISABLED_Serve
//
// Commands, one per line (the text is the rest of the line, UTF-8):
//   paste <text>      the whole paste path (rules, clipboard, keystroke, restore)
//   type <text>       typed key by key
//   selection         the selected text (PRIMARY)
//   set <key> <value> a user default ("true"/"false" as yes/no values)
//   quit
// Reports on standard output: "ready", "sent <microseconds from the call>", "restored <1|0>",
// "typed <count> <skipped> <milliseconds>", "selection <text>" or "selection-none".
#include "transcription/delivery/AccesibilityController.h"
#include "transcription/delivery/ClipboardHelper.h"
#include "transcription/delivery/FrontmostAppClassifier.h"

#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "platform/ClipboardAccess.h"
#include "platform/KeyChordPoster.h"
#include "platform/RunningApplications.h"
#include "platform/SelectionOwner.h"
#include "platform/TextTyper.h"
#include "platform/WindowSystem.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

TEST(DeliverySessionDriver, DISABLED_Serve)
{
    std::shared_ptr<WindowSystem> windows = WindowSystem::create();
    if (!windows->isAvailable())
        GTEST_SKIP() << "needs an X display";
    UserDefaults defaults(QStringLiteral("OrdellaTest"),
                          QStringLiteral("DeliveryDriver-") + QUuid::createUuid().toString(QUuid::Id128));
    std::shared_ptr<KeyChordPoster> keys = KeyChordPoster::create();
    std::shared_ptr<ClipboardAccess> clipboard = ClipboardAccess::create();
    auto classifier = std::make_shared<FrontmostAppClassifier>(windows, RunningApplications::create());
    auto helper = std::make_shared<ClipboardHelper>(
        clipboard, keys, ClipboardHelper::FrontApplication{SelectionOwner::create(), classifier});
    AccesibilityController controller(helper, keys, TextTyper::create(), classifier, defaults);

    QElapsedTimer sinceCall;
    QObject::connect(&controller, &AccesibilityController::pasteKeystrokeSent,
                     [&sinceCall] { say(QStringLiteral("sent %1").arg(sinceCall.nsecsElapsed() / 1000)); });
    QObject::connect(&controller, &AccesibilityController::restoreFinished,
                     [](bool restored) { say(QStringLiteral("restored %1").arg(restored ? 1 : 0)); });
    QObject::connect(&controller, &AccesibilityController::typingFinished, [&sinceCall](int typed, int skipped) {
        say(QStringLiteral("typed %1 %2 %3").arg(typed).arg(skipped).arg(sinceCall.elapsed()));
    });

    QEventLoop loop;
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[65536];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            loop.quit();
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            const QString command = line.section(QLatin1Char(' '), 0, 0);
            const QString text = line.section(QLatin1Char(' '), 1);
            if (command == QLatin1String("quit")) {
                loop.quit();
                return;
            }
            if (command == QLatin1String("paste")) {
                sinceCall.start();
                controller.injectTextViaPaste(text);
            } else if (command == QLatin1String("type")) {
                sinceCall.start();
                controller.typeText(text);
            } else if (command == QLatin1String("selection")) {
                const auto selected = helper->getSelectedTextFromFrontmostApp();
                say(selected ? QStringLiteral("selection ") + *selected : QStringLiteral("selection-none"));
            } else if (command == QLatin1String("set")) {
                const QString key = text.section(QLatin1Char(' '), 0, 0);
                const QString value = text.section(QLatin1Char(' '), 1);
                if (value == QLatin1String("true") || value == QLatin1String("false"))
                    defaults.setValue(key, value == QLatin1String("true"));
                else
                    defaults.setValue(key, value);
                say(QStringLiteral("set ") + key);
            }
        }
    });
    say(QStringLiteral("ready"));
    loop.exec();
    defaults.clear();
    LogManager::shared().flush();
}
