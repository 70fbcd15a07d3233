// Ours against an anchor measured in the same run: both medians, ours over the anchor's ("ratio") and the
// load average ("load"), so that a figure taken on a busy machine says so.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

inline double benchMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// `ours` and `anchor` in milliseconds, one a round; counters "ours_ms" and "<anchorName>_ms".
inline void reportVersus(benchmark::State& state, const std::vector<double>& ours, const std::string& anchorName,
                         const std::vector<double>& anchor)
{
    double load[1] = {0};
    if (getloadavg(load, 1) < 1)
        load[0] = -1;
    const double oursMedian = benchMedian(ours);
    const double anchorMedian = benchMedian(anchor);
    state.counters["ours_ms"] = oursMedian;
    state.counters[anchorName + "_ms"] = anchorMedian;
    state.counters["ratio"] = anchorMedian > 0 ? oursMedian / anchorMedian : 0;
    state.counters["load"] = load[0];
}
