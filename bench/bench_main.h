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
