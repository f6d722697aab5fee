// The main road measured from outside, as a user takes it: the real `ordella` against the backend emulator
// (answering at once), logged in through the Main tab, dictating 20 times into a text window of this
// process while right Alt is held and a spoken sentence plays into the session's microphone.
//
//  - key press → first captured sample: the press is sent here (XTest) and timed here; the application logs
//    the moment it started the recorder and, when it stops, how long after that the first sample came;
//  - key release → text inserted, minus the server's own time: the release is timed here, the insertion is
//    when this process's text window holds the text, the server's time is the emulator's journal entry;
//  - idle CPU and wake-ups over 60 s after a fresh start-up (logged in), and the idle resident memory then
//    and after the dictations.
//
// Run inside the e2e session (DISPLAY, PULSE_SERVER); it starts the emulator itself.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::system_clock;
constexpr auto kTranscript = "hello from the emulator";
constexpr int kDictations = 20;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs the event loop until `done` holds or `seconds` pass.
bool waitUntil(const std::function<bool()> &done, double seconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > qint64(seconds * 1000))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ::usleep(1000);
    }
    return true;
}

QString buildDir()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(QLatin1Char('/'), 0, -3);
}

QString sharedDir()
{
    const QString fromEnvironment = qEnvironmentVariable("ORDELLA_SHARED");
    return fromEnvironment.isEmpty() ? QStringLiteral(ORDELLA_SOURCE_DIR "/../shared") : fromEnvironment;
}

QString ordellaBinary()
{
    const QString fromEnvironment = qEnvironmentVariable("ORDELLA_BIN");
    return fromEnvironment.isEmpty() ? buildDir() + QStringLiteral("/bin/ordella") : fromEnvironment;
}

// "yyyy-MM-dd HH:mm:ss.zzzuuu [LEVEL]: text": the record's wall-clock time.
std::optional<Clock::time_point> recordTime(const QByteArray &line)
{
    if (line.size() < 26)
        return std::nullopt;
    const QDateTime when =
        QDateTime::fromString(QString::fromLatin1(line.left(23)), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!when.isValid())
        return std::nullopt;
    return Clock::time_point(std::chrono::milliseconds(when.toMSecsSinceEpoch()) +
                             std::chrono::microseconds(line.mid(23, 3).toInt()));
}

// The application's log, read from where the last look stopped.
class LogReader {
public:
    explicit LogReader(QString path) : m_path(std::move(path)) {}

    void skipToEnd() { m_offset = QFileInfo(m_path).size(); }

    // New complete lines since the last call.
    QList<QByteArray> fresh()
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(m_offset))
            return {};
        QByteArray data = file.readAll();
        const qsizetype end = data.lastIndexOf('\n');
        if (end < 0)
            return {};
        data.truncate(end + 1);
        m_offset += data.size();
        QList<QByteArray> lines = data.split('\n');
        lines.removeLast();
        return lines;
    }

    bool contains(const QByteArray &text)
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
    }

private:
    QString m_path;
    qint64 m_offset = 0;
};

struct ProcStat {
    long ticks = -1;                 // user + system
    std::map<QString, long> wakeups; // voluntary context switches, by thread
    long rssKb = -1;
};

ProcStat procStat(qint64 pid)
{
    ProcStat stat;
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray text = file.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 13)
            stat.ticks = fields[11].toLong() + fields[12].toLong();
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                stat.rssKb = line.mid(6).simplified().split(' ').first().toLong();
    }
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile taskStatus(tasks.filePath(task) + QStringLiteral("/status"));
        if (!taskStatus.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : taskStatus.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                stat.wakeups[task] = line.mid(24).trimmed().toLong();
    }
    return stat;
}

// Wake-ups between two readings: threads that ended in between take theirs along (not counted).
long wakeupsBetween(const ProcStat &before, const ProcStat &after)
{
    long total = 0;
    for (const auto &[task, count] : after.wakeups) {
        const auto earlier = before.wakeups.find(task);
        total += count - (earlier == before.wakeups.end() ? 0 : earlier->second);
    }
    return total;
}

struct IdleFigures {
    double ticks = 0;
    double cpuPercent = 0;
    double wakeupsPerSecond = 0;
    double rssMb = 0;
};

// Key presses as a keyboard makes them, by keycode through XTest.
class Keyboard {
public:
    Keyboard() : m_connection(xcb_connect(nullptr, nullptr), &xcb_disconnect) {}
    bool valid() const { return m_connection && !xcb_connection_has_error(m_connection.get()); }

    // Returns the time the event left for the X server.
    Clock::time_point send(xcb_keycode_t code, bool press)
    {
        xcb_test_fake_input(m_connection.get(), press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
        const Clock::time_point sent = Clock::now();
        xcb_flush(m_connection.get());
        return sent;
    }

private:
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> m_connection;
};

// The backend emulator on free ports, with its journal.
class Emulator {
public:
    bool start(const QString &folder)
    {
        m_journal = folder + QStringLiteral("/journal.jsonl");
        m_process.setProgram(QStringLiteral("python3"));
        m_process.setArguments({sharedDir() + QStringLiteral("/backend-emulator/ordella_backend.py"),
                                QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--journal"), m_journal,
                                QStringLiteral("--quiet"), QStringLiteral("--stream-delay"), QStringLiteral("0"),
                                QStringLiteral("--transcription-servers"), QStringLiteral("2")});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        QByteArray out;
        const bool ready = waitUntil(
            [&] {
                out += m_process.readAllStandardOutput();
                return out.contains("ready\n") || m_process.state() == QProcess::NotRunning;
            },
            60);
        for (const QByteArray &line : out.split('\n'))
            if (line.startsWith("backend "))
                m_url = QString::fromLatin1(line.mid(8).trimmed());
        m_folder = folder;
        return ready && !m_url.isEmpty();
    }

    ~Emulator()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(5000);
        }
    }

    QString url() const { return m_url; }
    QString folder() const { return m_folder; }

    // duration_ms of each transcription request journaled so far.
    std::vector<double> transcribeDurations() const
    {
        std::vector<double> durations;
        QFile file(m_journal);
        if (!file.open(QIODevice::ReadOnly))
            return durations;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            if (entry.value(QStringLiteral("endpoint")).toString() == QStringLiteral("transcribe"))
                durations.push_back(entry.value(QStringLiteral("duration_ms")).toDouble());
        }
        return durations;
    }

private:
    QProcess m_process;
    QString m_journal;
    QString m_url;
    QString m_folder;
};

// One `ordella` in its own HOME, pointed at the emulator.
class App {
public:
    App(const QString &home, const QString &backend) : m_home(home), m_log(logPath(home))
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("ORDELLA_BACKEND_URL"), backend);
        // No update check leaves this machine.
        environment.insert(QStringLiteral("ORDELLA_APPCAST_URL"), QStringLiteral("http://127.0.0.1:9/appcast.xml"));
        // The network stack starts a minute after launch; a smoke run does not wait that long.
        if (BenchSmoke::enabled())
            environment.insert(QStringLiteral("ORDELLA_NETWORK_START_DELAY_MS"), QStringLiteral("1000"));
        m_environment = environment;
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(ordellaBinary());
        m_process.setStandardOutputFile(home + QStringLiteral("/ordella.out"), QIODevice::Append);
        m_process.setStandardErrorFile(home + QStringLiteral("/ordella.out"), QIODevice::Append);
    }

    ~App() { stop(); }

    static QString logPath(const QString &home)
    {
        return home + QStringLiteral("/.local/share/Ordella/logs/app_log.txt");
    }

    bool start()
    {
        QDir().mkpath(m_home + QStringLiteral("/Documents"));
        m_process.start();
        return m_process.waitForStarted(10000) &&
               waitUntil([&] { return m_log.contains("applicationDidBecomeActive() - appFinishedLaunching: true"); },
                         30);
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, 10);
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    qint64 pid() const { return m_process.processId(); }
    LogReader &log() { return m_log; }
    const QProcessEnvironment &environment() const { return m_environment; }

private:
    QString m_home;
    LogReader m_log;
    QProcessEnvironment m_environment;
    QProcess m_process;
};

// The desktop tests' own shell helpers, with the application's and the emulator's environment.
bool runShell(const App &app, const Emulator &emulator, const QString &script)
{
    const QString e2e = QStringLiteral(ORDELLA_SOURCE_DIR "/tests/e2e");
    QProcessEnvironment environment = app.environment();
    environment.insert(QStringLiteral("ORDELLA_SHARED"), sharedDir());
    environment.insert(QStringLiteral("ORDELLA_BIN"), ordellaBinary());
    // emulator_lib.sh empties these when sourced: they are set again after it.
    environment.insert(QStringLiteral("BENCH_EMU_DIR"), emulator.folder());
    environment.insert(QStringLiteral("BENCH_BACKEND"), emulator.url());
    QProcess shell;
    shell.setProcessEnvironment(environment);
    shell.setProcessChannelMode(QProcess::ForwardedChannels);
    shell.start(
        QStringLiteral("bash"),
        {QStringLiteral("-c"),
         QStringLiteral(". '%1/lib.sh'; . '%1/emulator_lib.sh'; EMU_DIR=$BENCH_EMU_DIR; BACKEND=$BENCH_BACKEND; %2")
             .arg(e2e, script)});
    waitUntil([&] { return shell.state() == QProcess::NotRunning; }, 120);
    return shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
}

// Closes the main window that opens at every launch, as a user would (Escape). The window goes on the
// press, so the key is sent through the helper that also makes sure of its release.
bool closeLaunchWindow(const App &app, const Emulator &emulator)
{
    return runShell(app, emulator,
                    QStringLiteral("wait_for 20 e2e_login_screen_is loggedIn || exit 1; "
                                   "if wait_for 10 e2e_main_window; then e2e_key_to_window \"$(e2e_main_window)\" "
                                   "Escape; wait_for 10 e2e_main_window_gone; fi"));
}

// The text window of "another application" that receives the dictations.
class Target {
public:
    Target()
    {
        m_edit.setWindowTitle(QStringLiteral("Ordella bench target"));
        m_edit.resize(700, 200);
        QObject::connect(&m_edit, &QPlainTextEdit::textChanged, [this] {
            if (!m_inserted && m_edit.toPlainText() == QLatin1String(kTranscript))
                m_inserted = Clock::now();
        });
    }

    bool focus()
    {
        m_edit.show();
        m_edit.raise();
        m_edit.activateWindow();
        return waitUntil([&] { return m_edit.isActiveWindow() && m_edit.hasFocus(); }, 10);
    }

    void clear()
    {
        m_edit.clear();
        m_inserted.reset();
    }

    std::optional<Clock::time_point> inserted() const { return m_inserted; }

private:
    QPlainTextEdit m_edit;
    std::optional<Clock::time_point> m_inserted;
};

struct Dictation {
    double pressToFirstSampleMs = -1;
    double pressToKeyHandledMs = -1; // the key event's way into the application's shortcut handler
    double pressToRecordMs = -1;     // the key event's way to the recorder's start
    double releaseToInsertedMs = -1;
    double serverMs = -1;
};

// The record() line logged on the main thread when the recorder starts, and the first-sample latency
// logged when it stops.
std::optional<Dictation> readDictation(const QList<QByteArray> &lines, Clock::time_point pressed)
{
    std::optional<Clock::time_point> keyHandled;
    std::optional<Clock::time_point> recordCalled;
    std::optional<double> firstSampleMs;
    for (const QByteArray &line : lines) {
        if (!keyHandled && line.contains("executeActionForKeyCode() - keyCode: ") && line.contains("isKeyDown: true"))
            keyHandled = recordTime(line);
        const qsizetype at = line.indexOf("record() - requestID: ");
        if (at >= 0 && !recordCalled && !line.mid(at + 22).contains(" - "))
            recordCalled = recordTime(line);
        const qsizetype first = line.indexOf("RecordingAudio.stop() - first sample ");
        if (first >= 0)
            firstSampleMs = line.mid(first + 37).split(' ').first().toDouble();
    }
    if (!recordCalled || !firstSampleMs)
        return std::nullopt;
    Dictation d;
    if (keyHandled)
        d.pressToKeyHandledMs = msBetween(pressed, *keyHandled);
    d.pressToRecordMs = msBetween(pressed, *recordCalled);
    d.pressToFirstSampleMs = d.pressToRecordMs + *firstSampleMs;
    return d;
}

struct Fixture {
    QTemporaryDir work{QDir::tempPath() + QStringLiteral("/ordella-bench-road-XXXXXX")};
    Emulator emulator;
    std::unique_ptr<App> app;
    QString speech;
    QString error;

    // The account token lives in the session's keyring, not in HOME: a run starts and ends logged out.
    ~Fixture()
    {
        app.reset();
        forgetToken();
    }
    static void forgetToken()
    {
        QProcess::execute(QStringLiteral("secret-tool"),
                          {QStringLiteral("clear"), QStringLiteral("user"), QStringLiteral("accountToken")});
    }

    QString home() const { return work.path() + QStringLiteral("/home"); }

    bool setUp()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            return fail(QStringLiteral("run inside the e2e session (DISPLAY, PULSE_SERVER)"));
        if (!QFileInfo(ordellaBinary()).isExecutable())
            return fail(QStringLiteral("ordella binary not found (set ORDELLA_BIN)"));
        if (!emulator.start(work.path()))
            return fail(QStringLiteral("the backend emulator did not start"));
        speech = work.path() + QStringLiteral("/speech.wav");
        if (QProcess::execute(QStringLiteral("espeak-ng"),
                              {QStringLiteral("-w"), speech, QStringLiteral("Hello world, this is a dictation.")}) != 0)
            return fail(QStringLiteral("espeak-ng could not make the sentence"));
        forgetToken();
        app = std::make_unique<App>(home(), emulator.url());
        if (!app->start())
            return fail(QStringLiteral("ordella did not finish launching"));
        if (!runShell(*app, emulator, QStringLiteral("e2e_login bench@example.org")))
            return fail(QStringLiteral("the login through the Main tab failed"));
        return true;
    }

    bool restartLoggedIn()
    {
        app->stop();
        app = std::make_unique<App>(home(), emulator.url());
        // Lines of this launch only: the first one ran its deferred work long ago.
        app->log().skipToEnd();
        return app->start() && closeLaunchWindow(*app, emulator);
    }

    bool fail(const QString &why)
    {
        error = why;
        // What the application last said, to tell why.
        QFile log(App::logPath(home()));
        if (log.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> lines = log.readAll().split('\n');
            for (qsizetype i = std::max<qsizetype>(0, lines.size() - 15); i < lines.size(); ++i)
                fprintf(stderr, "    %s\n", lines[i].left(200).constData());
        }
        return false;
    }
};

void speak(const QString &wav)
{
    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=ordella_mic_feed"), wav});
    waitUntil([&] { return player.state() == QProcess::NotRunning; }, 30);
}

// CPU, wake-ups and memory of `pid` over `seconds` untouched.
IdleFigures measureIdle(qint64 pid, int seconds)
{
    const ProcStat before = procStat(pid);
    waitUntil([] { return false; }, seconds);
    const ProcStat after = procStat(pid);
    const double tickSeconds = 1.0 / double(::sysconf(_SC_CLK_TCK));
    IdleFigures figures;
    figures.ticks = double(after.ticks - before.ticks);
    figures.cpuPercent = 100.0 * figures.ticks * tickSeconds / seconds;
    figures.wakeupsPerSecond = double(wakeupsBetween(before, after)) / seconds;
    figures.rssMb = double(after.rssKb) / 1024.0;
    return figures;
}

void BM_DictationRoad(benchmark::State &state)
{
    Fixture fixture;
    if (!fixture.setUp()) {
        state.SkipWithError(fixture.error.toStdString().c_str());
        return;
    }
    App &app = *fixture.app;
    Keyboard keyboard;
    const int altRFromEnvironment = qEnvironmentVariableIntValue("XK_ALT_R");
    const auto altR = xcb_keycode_t(altRFromEnvironment > 0 ? altRFromEnvironment : 108);
    Target target;
    std::vector<double> pressToSample;
    std::vector<double> pressToRecord;
    std::vector<double> pressToKey;
    std::vector<double> releaseToText;
    std::vector<double> serverTimes;
    int failures = 0;
    for (auto _ : state) {
        target.clear();
        if (!keyboard.valid() || !target.focus()) {
            state.SkipWithError("the target window did not get the focus");
            return;
        }
        const size_t uploadsBefore = fixture.emulator.transcribeDurations().size();
        app.log().skipToEnd();
        const Clock::time_point pressed = keyboard.send(altR, true);
        speak(fixture.speech);
        const Clock::time_point released = keyboard.send(altR, false);
        const bool arrived = waitUntil([&] { return target.inserted().has_value(); }, 30);
        // The recorder's stop line and the journal entry are written around the insertion.
        std::optional<Dictation> dictation;
        QList<QByteArray> lines;
        waitUntil(
            [&] {
                lines += app.log().fresh();
                dictation = readDictation(lines, pressed);
                return dictation && fixture.emulator.transcribeDurations().size() > uploadsBefore;
            },
            10);
        const std::vector<double> durations = fixture.emulator.transcribeDurations();
        if (!arrived || !dictation || durations.size() <= uploadsBefore) {
            // What the application said during this dictation, to tell why it went wrong.
            fprintf(stderr, "dictation failed (text %s, log %s, upload %s); the application logged:\n",
                    arrived ? "arrived" : "missing", dictation ? "complete" : "incomplete",
                    durations.size() > uploadsBefore ? "journaled" : "missing");
            for (const QByteArray &line : lines)
                fprintf(stderr, "    %s\n", line.left(240).constData());
            ++failures;
            state.SetIterationTime(0);
            continue;
        }
        dictation->serverMs = durations.back();
        dictation->releaseToInsertedMs = msBetween(released, *target.inserted()) - dictation->serverMs;
        pressToSample.push_back(dictation->pressToFirstSampleMs);
        pressToRecord.push_back(dictation->pressToRecordMs);
        pressToKey.push_back(dictation->pressToKeyHandledMs);
        releaseToText.push_back(dictation->releaseToInsertedMs);
        serverTimes.push_back(dictation->serverMs);
        state.SetIterationTime(dictation->releaseToInsertedMs / 1000.0);
        // Let the clipboard be given back and the application settle before the next press.
        waitUntil([] { return false; }, 1.0);
    }
    if (pressToSample.empty()) {
        state.SkipWithError("no dictation arrived");
        return;
    }
    const ProcStat afterDictations = procStat(app.pid());
    state.counters["dictations_ok"] = double(pressToSample.size());
    state.counters["failed"] = failures;
    state.counters["press_to_first_sample_median_ms"] = median(pressToSample);
    state.counters["press_to_recorder_start_median_ms"] = median(pressToRecord);
    state.counters["press_to_key_handled_median_ms"] = median(pressToKey);
    state.counters["press_to_first_sample_max_ms"] =
        pressToSample.empty() ? -1 : *std::max_element(pressToSample.begin(), pressToSample.end());
    state.counters["release_to_text_minus_server_median_ms"] = median(releaseToText);
    state.counters["release_to_text_minus_server_max_ms"] =
        releaseToText.empty() ? -1 : *std::max_element(releaseToText.begin(), releaseToText.end());
    state.counters["server_median_ms"] = median(serverTimes);
    state.counters["rss_after_dictations_MB"] = double(afterDictations.rssKb) / 1024.0;

    // Idle: a fresh start-up with the account logged in, the launch window closed, then 60 s untouched.
    if (!fixture.restartLoggedIn()) {
        state.SkipWithError("ordella did not start again logged in");
        return;
    }
    const int idleSeconds = int(BenchSmoke::window(std::chrono::seconds(60)).count());
    const IdleFigures afterLaunch = measureIdle(fixture.app->pid(), idleSeconds);
    state.counters["idle_cpu_ticks_60s"] = afterLaunch.ticks;
    state.counters["idle_cpu_percent"] = afterLaunch.cpuPercent;
    state.counters["idle_wakeups_per_s"] = afterLaunch.wakeupsPerSecond;
    state.counters["idle_rss_MB"] = afterLaunch.rssMb;
    // The same once the work deferred at launch (the network stack's start a minute after it, ending with
    // the background update check) has run: what the application costs while it only waits.
    const auto deferredWorkDone = [&] {
        for (const QByteArray &line : fixture.app->log().fresh())
            if (line.contains("UpdaterDelegate.updater() - "))
                return true;
        return false;
    };
    if (!waitUntil(deferredWorkDone, 120)) {
        state.SkipWithError("the deferred start-up work did not finish");
        return;
    }
    const IdleFigures settled = measureIdle(fixture.app->pid(), idleSeconds);
    state.counters["settled_idle_cpu_ticks_60s"] = settled.ticks;
    state.counters["settled_idle_cpu_percent"] = settled.cpuPercent;
    state.counters["settled_idle_wakeups_per_s"] = settled.wakeupsPerSecond;
    state.counters["settled_idle_rss_MB"] = settled.rssMb;
}
BENCHMARK(BM_DictationRoad)
    ->Iterations(kDictations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(BenchSmoke::once);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
