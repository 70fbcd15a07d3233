// Ours against an anchor measured in the same run: both medians, ours over the anchor's ("ratio") and the
// load average ("load"), so that a figure taken on a busy machine says so.
#pragma once

#include "BenchRounds.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// `ours` and `anchor` in milliseconds, one a round; counters "ours_ms" and "<anchorName>_ms".
inline void reportVersus(benchmark::State& state, const std::vector<double>& ours, const std::string& anchorName,
                         const std::vector<double>& anchor)
{
    const double oursMedian = BenchRounds::median(ours);
    const double anchorMedian = BenchRounds::median(anchor);
    state.counters["ours_ms"] = oursMedian;
    state.counters[anchorName + "_ms"] = anchorMedian;
    state.counters["ratio"] = anchorMedian > 0 ? oursMedian / anchorMedian : 0;
    state.counters["load"] = BenchRounds::load();
}
