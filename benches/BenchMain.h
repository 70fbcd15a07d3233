// What every benchmark's main does once its own set-up is made: start as the application does (freed memory
// kept for reuse, the local time zone read once), then run what the command line asks for.
#pragma once

#include "foundation/DateHelpers.h"
#include "platform/MemoryReuse.h"

#include <benchmark/benchmark.h>

// Freed memory kept for reuse and the local time zone read once, as the application starts. For mains that
// register their benchmarks themselves.
inline void startAsTheApplicationStarts()
{
    keepFreedMemoryForReuse();
    readLocalTimeZoneOnce();
}

inline int runBenchmarksAsTheApplicationStarts(int argc, char** argv)
{
    startAsTheApplicationStarts();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
