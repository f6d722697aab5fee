#pragma once

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <functional>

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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
