/*
 * Runs the keyboard and mouse shortcut managers in a live process for outside tests to drive.
 * Shortcuts come from the persistent store, every fired action is written to the log, and a window
 * holds a KeyShortcutRecorder for the last user-shortcut row. When ready, it publishes the log
 * path and the recorder's screen rectangle through a file, then serves until SIGTERM or SIGINT.
 * The signal handler only writes one byte to a socket pair, and a QSocketNotifier on the other end
 * quits the event loop, so no Qt call is made from signal context.
 */
#include "input/InputTestFixture.h"

#include "core/LogManager.h"
#include "core/store/PersistenceController.h"
#include "input/DatabaseHelpers.h"
#include "input/InputHooks.h"
#include "input/KeyShortcutRecorder.h"
#include "input/ShortcutRecordingState.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

// Not a test: the desktop tests' stand-in for the application while it does not wire the hot-key
// subsystem yet. Run with --gtest_also_run_disabled_tests --gtest_filter=HotkeyHarness.*: sets the
// shortcuts up in this process's own home (the default set on first start), logs every fired action
// as "HotkeyHarness - <handler> <action> <binding text>", shows a window with the recorder field of
// the last (blank) row, writes "LOG <log file>" and "FIELD <x> <y> <w> <h>" to the file named by
// $ORDELLA_HARNESS_READY and runs until SIGTERM.
namespace {

// Element 0 is written by the signal handler and element 1 is watched by the notifier; both hold
// -1 until socketpair fills them.
int g_signalFds[2] = {-1, -1};

// Runs in signal context, so it does nothing but a one-byte write; the result of the write is not
// used.
void onTerminate(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_signalFds[0], &c, 1);
}

void log(const QString &text)
{
    LogManager::shared().log(LogLevel::info, QStringLiteral("HotkeyHarness - ") + text);
}

// Gives "-" both for a null row and for a row with no shortcut string, so each log line keeps the
// same number of fields.
QString describe(const std::shared_ptr<UserShortcut> &row)
{
    return row ? row->shortcutString().value_or(QStringLiteral("-")) : QStringLiteral("-");
}

// Each override only logs the handler name, the action and the row's binding text, in the
// three-part form the outside test reads.
class LoggingActionHandler : public ShortcutActionHandler {
public:
    void handleRecording(bool, ShortcutAction action, const std::optional<QString> &,
                         const std::shared_ptr<UserShortcut> &row) override
    {
        log(QStringLiteral("handleRecording ") + rawValue(action) + QLatin1Char(' ') + describe(row));
    }
    void handleRecordingKeyUp(bool, ShortcutAction action, const std::optional<QString> &,
                              const std::shared_ptr<UserShortcut> &row) override
    {
        log(QStringLiteral("handleRecordingKeyUp ") + rawValue(action) + QLatin1Char(' ') + describe(row));
    }
    void copyTextAndAskAI(const std::optional<QString> &, const std::shared_ptr<UserShortcut> &row) override
    {
        // The handler name is repeated in the action position so this line keeps the same
        // three-part form as the others.
        log(QStringLiteral("copyTextAndAskAI copyTextAndAskAI ") + describe(row));
    }
    void showMainWindowTab(ContentViewTab tab) override { log(QStringLiteral("showMainWindowTab ") + rawValue(tab)); }
    void transcribeLast() override { log(QStringLiteral("transcribeLast")); }
    void keyDownContinuousVoiceToText() override { log(QStringLiteral("keyDownContinuousVoiceToText")); }
};

} // namespace

// The DISABLED_ prefix keeps gtest from running this unless disabled tests are requested.
TEST(HotkeyHarness, DISABLED_Serve)
{
    const QString readyFile = qEnvironmentVariable("ORDELLA_HARNESS_READY");
    ASSERT_FALSE(readyFile.isEmpty()) << "set ORDELLA_HARNESS_READY";
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds);
    QSocketNotifier terminate(g_signalFds[1], QSocketNotifier::Read);
    QObject::connect(&terminate, &QSocketNotifier::activated, qApp, [] { QApplication::quit(); });
    std::signal(SIGTERM, onTerminate);
    std::signal(SIGINT, onTerminate);

    ManagedObjectContext &context = PersistenceController::shared().viewContext();
    InputHooks hooks;
    // Rows are read through the view context captured by reference, which lives for the whole test
    // body, including the event loop.
    hooks.cachedUserShortcuts = [&context] { return DatabaseHelpers::getAllUserShortcuts(context); };
    hooks.setCurrentlyActiveUserShortcut = [](const std::shared_ptr<UserShortcut> &row) {
        log(QStringLiteral("currentlyActiveUserShortcut ") + describe(row));
    };
    hooks.actionHandler = std::make_shared<LoggingActionHandler>();
    InputServices::installInputHooks(std::move(hooks));

    EventTapManager &tap = EventTapManager::shared();
    KeyboardShortcutManager &keyboard = KeyboardShortcutManager::shared();
    keyboard.setup();
    QObject::connect(&tap, &EventTapManager::isRecordingChanged,
                     [](bool recording) { log(QStringLiteral("recording: ") + (recording ? "true" : "false")); });

    const auto rows = DatabaseHelpers::getUserShortcuts(true, true, context);
    // The recorder needs at least one row and edits the last one.
    ASSERT_TRUE(rows && !rows->empty());
    ShortcutRecordingState state;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Ordella Hotkey Harness"));
    auto *layout = new QVBoxLayout(&window); // owned by the window
    layout->addWidget(new QLabel(QStringLiteral("Shortcut:"), &window));
    auto *recorder =
        new KeyShortcutRecorder(rows->back(), context, tap, keyboard, MouseShortcutManager::shared(), state, &window);
    layout->addWidget(recorder);
    // Both connections log the field's text, so the outside test can follow what the recorder
    // shows after each key and after the recording row changes.
    QObject::connect(&tap, &EventTapManager::currentStringChanged, recorder,
                     [recorder] { log(QStringLiteral("field shows: ") + recorder->displayText()); });
    QObject::connect(&state, &ShortcutRecordingState::recordingShortcutUUIDChanged, recorder,
                     [recorder] { log(QStringLiteral("field shows: ") + recorder->displayText()); });
    window.resize(300, 120);
    window.move(1200, 600);
    window.show();

    // After 800 ms the recorder's global origin and size are written out, with the log path first.
    QTimer::singleShot(800, &window, [&] {
        const QPoint origin = recorder->mapToGlobal(QPoint(0, 0));
        // The file is written under a .tmp name and renamed only when complete, so a reader
        // waiting for the ready file does not find it half written.
        QFile file(readyFile + QStringLiteral(".tmp"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("LOG %1\nFIELD %2 %3 %4 %5\n")
                       .arg(LogManager::shared().logFilePath())
                       .arg(origin.x())
                       .arg(origin.y())
                       .arg(recorder->width())
                       .arg(recorder->height())
                       .toUtf8());
        file.close();
        QFile::rename(readyFile + QStringLiteral(".tmp"), readyFile);
        log(QStringLiteral("ready"));
    });
    QApplication::exec();
    // Flushes the log after the loop ends so the last action lines reach the file before the
    // process exits.
    LogManager::shared().flush();
}
