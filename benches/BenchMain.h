// What every benchmark's main does once its own set-up is made: start as the application does (the local
// time zone read once), then run what the command line asks for.
#pragma once

#include "foundation/DateHelpers.h"

#include <benchmark/benchmark.h>

inline int runBenchmarksAsTheApplicationStarts(int argc, char** argv)
{
    readLocalTimeZoneOnce();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
