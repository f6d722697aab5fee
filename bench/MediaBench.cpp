/*
 * Times the Opus-in-CAF encoder and decoder on one minute of generated speech-like audio. Each
 * benchmark builds its samples and a temporary output path once, outside the timed loop. The loop
 * then runs a whole-file encode, an encode per complexity level, a streamed encode in 20 ms pieces
 * at 48 kHz, or a decode plus duration query of a file written beforehand. Every benchmark reports
 * a rate counter "x_realtime", whose value is audio seconds processed across all iterations.
 */
#include "audio/media/MediaFile.h"
#include "audio/media/OpusCafWriter.h"

#include <QTemporaryDir>

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

// Speech-like test signal: a few formant-ish tones under a syllable-rate envelope plus noise.
std::vector<float> speechLike(int rate, double seconds)
{
    // A fixed seed gives every benchmark and every run the same noise, so timings compare across
    // runs.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    // The length truncates to whole samples: 16000 × 60 = 960 000, or 2 880 000 at 48 kHz.
    std::vector<float> samples(size_t(rate * seconds));
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / rate;
        // Swings between 0 and 1 four times a second, like syllables.
        const double envelope = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 4.0 * t);
        // The three amplitudes sum to 0.53, so before noise the signal stays within ±0.53.
        const double voice = 0.3 * std::sin(2 * std::numbers::pi * 140 * t) +
                             0.15 * std::sin(2 * std::numbers::pi * 700 * t) +
                             0.08 * std::sin(2 * std::numbers::pi * 2300 * t);
        samples[i] = float(envelope * voice) + noise(random);
    }
    return samples;
}

constexpr double kSeconds = 60.0;

// Whole-file encode of one minute of 16 kHz mono; "x_realtime" = audio seconds per second of one core.
void BM_EncodeOpusCaf(benchmark::State &state)
{
    // Generated before the loop so only the encode is timed; every iteration overwrites the same
    // file.
    const auto samples = speechLike(16000, kSeconds);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.caf"));
    for (auto _ : state) {
        auto error = MediaFile::encodeOpusCaf(path, samples, 16000);
        if (error)
            state.SkipWithError(error->message.toStdString().c_str());
    }
    // The counter's value is 60 s per iteration, e.g. 3 iterations give 180, and kIsRate divides
    // it by the measured time.
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodeOpusCaf)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Apply(BenchSmoke::once);

// The same at each encoder complexity, to see what the default costs.
void BM_EncodeComplexity(benchmark::State &state)
{
    const auto samples = speechLike(16000, kSeconds);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("complexity.caf"));
    for (auto _ : state) {
        OpusCafWriter writer;
        // state.range(0) is the complexity, 0 to 10 from DenseRange; a fresh writer reopens the
        // same path each round.
        writer.open(path, 16000, int(state.range(0)));
        writer.write(samples);
        writer.finish();
    }
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodeComplexity)
    ->DenseRange(0, 10, 1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Apply(BenchSmoke::once);

// The recorder's pattern: 20 ms pieces at 48 kHz, resampled to 16 kHz.
void BM_EncodeStreamed48k(benchmark::State &state)
{
    const auto samples = speechLike(48000, kSeconds);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench48.caf"));
    // 960 samples at 48 000 Hz is 20 ms; 2 880 000 samples split into exactly 3000 pieces, and the
    // min only matters for a shorter last piece.
    const size_t piece = 960;
    for (auto _ : state) {
        OpusCafWriter writer;
        // Opened at the capture rate with no complexity argument, unlike the three-argument call
        // above.
        writer.open(path, 48000);
        for (size_t at = 0; at < samples.size(); at += piece)
            writer.write(std::span<const float>(samples.data() + at, std::min(piece, samples.size() - at)));
        writer.finish();
    }
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodeStreamed48k)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Apply(BenchSmoke::once);

void BM_DecodeAndDuration(benchmark::State &state)
{
    const auto samples = speechLike(16000, kSeconds);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.caf"));
    // Written once before timing; each iteration only reads the same file back.
    MediaFile::encodeOpusCaf(path, samples, 16000);
    for (auto _ : state) {
        auto pcm = MediaFile::decode(path);
        // DoNotOptimize keeps the decoded samples and the duration from being discarded as unused.
        benchmark::DoNotOptimize(pcm);
        benchmark::DoNotOptimize(MediaFile::duration(path));
    }
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeAndDuration)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Apply(BenchSmoke::once);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
