#pragma once
// The part of every benchmark program's main that follows its application
// object: run the benchmarks named on the command line.
#include <benchmark/benchmark.h>

inline int eseguiBenchmark(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#ifdef QT_WIDGETS_LIB
#include <QApplication>

// The whole main of a program that makes windows: drawn offscreen unless
// the environment names another platform.
inline int eseguiBenchmarkConFinestre(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return eseguiBenchmark(argc, argv);
}
#endif
