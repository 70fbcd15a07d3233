// What every benchmark's main does once its own set-up is made: start as the application does (freed memory
// kept for reuse, the local time zone read once), then run what the command line asks for.
#pragma once

#include "foundation/DateHelpers.h"
#include "platform/MemoryReuse.h"

#include <benchmark/benchmark.h>

inline int runBenchmarksAsTheApplicationStarts(int argc, char** argv)
{
    keepFreedMemoryForReuse();
    readLocalTimeZoneOnce();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
