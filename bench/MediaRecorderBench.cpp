// The recorder against the session's sound server (run inside the e2e session; skipped without one):
// latency from record() to the first captured sample, and the CPU share of a running recording.
#include "audio/RecordingAudio.h"
#include "audio/SerialWorker.h"
#include "platform/AudioCapture.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <thread>

namespace {

// Only checks that PULSE_SERVER is set and non-empty; no connection is tried here.
bool haveSoundServer()
{
    return !qEnvironmentVariableIsEmpty("PULSE_SERVER");
}

// User plus system CPU time of the whole process, all threads included, so capture and worker
// threads count too.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Seconds and microseconds are summed separately; e.g. 1 s + 0 s and 400 000 + 600 000 µs give
    // 1 + 1.0 = 2.0 s.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Lets the shared worker drain the stopped recorder's jobs before the next recorder is queued on
// it.
void waitIdle(SerialWorker &worker)
{
    worker.waitUntilIdle(std::chrono::seconds(10));
}

void BM_RecorderFirstSampleLatency(benchmark::State &state)
{
    if (!haveSoundServer()) {
        state.SkipWithError("no sound server (PULSE_SERVER)");
        return;
    }
    QTemporaryDir dir;
    auto capture = AudioCapture::createDefault();
    // One worker serves every iteration's recorder, so each iteration must wait for it to go idle.
    auto worker = std::make_shared<SerialWorker>("bench-recorder");
    double total = 0;
    double worst = 0;
    int n = 0;
    for (auto _ : state) {
        // A separate file per run; n only advances after a successful run.
        RecordingAudio recorder(dir.filePath(QStringLiteral("latency-%1.caf").arg(n)), capture, worker);
        recorder.record(QUuid::createUuid(), TimeElapsed(QStringLiteral("bench")));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The latency comes from the recorder itself, so this 200 µs polling does not add to the
        // reported value.
        while (!recorder.firstSampleLatency() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (!recorder.firstSampleLatency()) {
            state.SkipWithError("no sample captured within 5 s");
            // Stop and drain even on failure, so no recording is left running on the worker.
            recorder.stop();
            waitIdle(*worker);
            return;
        }
        const double latency = *recorder.firstSampleLatency();
        // With UseManualTime the reported iteration time is the recorder's latency, not the loop's
        // duration.
        state.SetIterationTime(latency);
        total += latency;
        worst = std::max(worst, latency);
        ++n;
        recorder.stop();
        waitIdle(*worker);
    }
    // Mean in milliseconds; with no successful runs n is 0 and the mean is reported as 0.
    state.counters["mean_ms"] = n ? total / n * 1000 : 0;
    state.counters["worst_ms"] = worst * 1000;
}
BENCHMARK(BM_RecorderFirstSampleLatency)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->Apply(BenchSmoke::once);

void BM_RecordingCpuShare(benchmark::State &state)
{
    if (!haveSoundServer()) {
        state.SkipWithError("no sound server (PULSE_SERVER)");
        return;
    }
    QTemporaryDir dir;
    auto capture = AudioCapture::createDefault();
    auto worker = std::make_shared<SerialWorker>("bench-recorder");
    // Arg(10) asks for a 10 s window, passed through BenchSmoke::window.
    const auto seconds = BenchSmoke::window(std::chrono::seconds(state.range(0)));
    double share = 0;
    for (auto _ : state) {
        RecordingAudio recorder(dir.filePath(QStringLiteral("cpu.caf")), capture, worker);
        recorder.record(QUuid::createUuid(), TimeElapsed(QStringLiteral("bench")));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Waits until recording has actually begun, so the CPU window covers steady recording
        // rather than start-up.
        while (!recorder.isRecording() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!recorder.isRecording()) {
            state.SkipWithError("the recorder did not start within 10 s");
            return;
        }
        // E.g. 0.3 CPU seconds over 10 s of wall time give 3 %; with several busy threads the
        // share can exceed 100.
        const double cpuBefore = cpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(seconds);
        const double cpu = cpuSeconds() - cpuBefore;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        share = cpu / wall * 100;
        recorder.stop();
        waitIdle(*worker);
    }
    // Only the last iteration's share is kept; with Iterations(1) that is the only one.
    state.counters["cpu_percent_of_one_core"] = share;
}
BENCHMARK(BM_RecordingCpuShare)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->Apply(BenchSmoke::once);

// The sound server's share alone: a capture stream whose samples are dropped, per fragment size.
void BM_CaptureOnlyCpuShare(benchmark::State &state)
{
    if (!haveSoundServer()) {
        state.SkipWithError("no sound server (PULSE_SERVER)");
        return;
    }
    auto capture = AudioCapture::createDefault();
    double share = 0;
    for (auto _ : state) {
        AudioCapture::Request request;
        // Fragment length in milliseconds from Arg 10, 20 or 40, to compare how buffer size
        // affects the server's cost.
        request.fragment = std::chrono::milliseconds(state.range(0));
        // The callback drops every sample, so only capture itself costs CPU; the stream is held in
        // `started` through the sleep.
        auto started = capture->start(request, [](std::span<const float>) {}, {});
        // start returns a variant; anything other than a stream counts as refused.
        if (!std::holds_alternative<std::unique_ptr<AudioCaptureStream>>(started)) {
            state.SkipWithError("capture refused");
            return;
        }
        const double cpuBefore = cpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(BenchSmoke::window(std::chrono::seconds(10)));
        share = (cpuSeconds() - cpuBefore) /
                std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count() * 100;
    }
    state.counters["cpu_percent_of_one_core"] = share;
}
BENCHMARK(BM_CaptureOnlyCpuShare)
    ->Arg(10)
    ->Arg(20)
    ->Arg(40)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->Apply(BenchSmoke::once);

} // namespace

int main(int argc, char **argv)
{
    // QCoreApplication is enough here because no widgets are shown.
    return runBenchmarksInThrowAwayHome<QCoreApplication>(argc, argv);
}
