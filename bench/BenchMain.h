#pragma once

#include "BenchSmoke.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

// The display reporter the command line asks for, counting the cases that reported an error.
class ErrorCountingReporter : public benchmark::BenchmarkReporter {
public:
    ErrorCountingReporter() : m_display(benchmark::CreateDefaultDisplayReporter()) {}

    bool ReportContext(const Context &context) override { return m_display->ReportContext(context); }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            m_errors += run.error_occurred ? 1 : 0;
        m_display->ReportRuns(runs);
    }
    void Finalize() override { m_display->Finalize(); }

    int errors() const { return m_errors; }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> m_display;
    int m_errors = 0;
};

// Runs the benchmarks the command line selects. A case that reported an error (SkipWithError) fails
// the program: a benchmark that could not measure must not pass for one that did.
inline int runBenchmarks(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ErrorCountingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.errors() > 0) {
        fprintf(stderr, "%d benchmark case(s) reported an error\n", reporter.errors());
        return 1;
    }
    return 0;
}

// Runs the registered benchmarks under an application of type App whose settings, store and log live
// in a throw-away home, never the user's. `prepare` runs once the application exists.
template <typename App>
int runBenchmarksInThrowAwayHome(int argc, char **argv, const std::function<void()> &prepare = {})
{
    QTemporaryDir home;
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, home.path().toUtf8());
    App app(argc, argv);
    if (prepare)
        prepare();
    return runBenchmarks(argc, argv);
}
