#pragma once

#include <QtGlobal>
#include <benchmark/benchmark.h>

#include <chrono>

// Smoke mode (ORDELLA_BENCH_SMOKE=1, set by the test suite): every case runs once with one-second
// windows, so the suite proves each benchmark still runs through without an error. Its figures mean
// nothing then.
namespace BenchSmoke {

inline bool enabled()
{
    return qEnvironmentVariableIntValue("ORDELLA_BENCH_SMOKE") != 0;
}

// Last in a registration's chain: `->Apply(BenchSmoke::once)`.
inline void once(benchmark::internal::Benchmark *benchmark)
{
    if (enabled())
        benchmark->Iterations(1);
}

// How many times a case repeats its work inside one iteration.
inline int count(int full)
{
    return enabled() ? 1 : full;
}

// How long a case watches something idle or running.
template <typename Duration> Duration window(Duration full)
{
    return enabled() ? std::chrono::duration_cast<Duration>(std::chrono::seconds(1)) : full;
}

} // namespace BenchSmoke
