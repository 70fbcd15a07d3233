#!/usr/bin/env bash
# Our MT940 reading time against the npm package mt940-js, side by side in one run, on the same scaled
# files: about 20,000 entries (5 MB) and about 100,000 (26 MB), or the sizes given as arguments. Both
# readers run pinned to the same two cores (ZV_BENCH_CORES, default 0,1), as a user's machine runs them;
# each reads the file ZV_BENCH_RUNS times (at least 5) and the ratio is taken of the medians. The load
# average is printed with each file: on a shared machine, compare ratios of one run, not times of
# different runs. Builds the MT940 benchmark into build-bench (or reuses ZV_BENCH_BUILD_DIR, an
# optimised build with benches); installs mt940-js into <build>/npm when npm is there (it is only measured,
# never used by the program); without it reports our times alone.
#   benches/mt940_compare.sh [entries ...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
source "$root/scripts/env.sh"
runs="${ZV_BENCH_RUNS:-5}"
[ "$runs" -ge 5 ] || runs=5
cores="${ZV_BENCH_CORES:-0,1}"
pin=(taskset -c "$cores")
if [ -n "${ZV_BENCH_BUILD_DIR:-}" ]; then
  dir="$(cd "$ZV_BENCH_BUILD_DIR" && pwd)"
else
  dir="$root/build-bench"
  # Only the benchmark and what it links: the machine may be shared.
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZV_TESTS=OFF -DZV_BENCHES=ON >/dev/null
fi
cmake --build "$dir" -j 2 --target bench_MT940
modules=""
if command -v npm >/dev/null && command -v node >/dev/null; then
  mkdir -p "$dir/npm"
  if [ -d "$dir/npm/node_modules/mt940-js" ] ||
    (cd "$dir/npm" && npm install --no-audit --no-fund --silent mt940-js tslib >/dev/null 2>&1); then
    modules="$dir/npm/node_modules"
  else
    echo "mt940-js could not be installed: our times alone"
  fi
else
  echo "node/npm not available: our times alone"
fi
[ $# -gt 0 ] || set -- 20000 100000
for entries in "$@"; do
  file="$dir/mt940-scaled-$entries.sta"
  ours="$dir/mt940-ours-$entries.json"
  echo "== about $entries entries, cores $cores, $runs rounds each; load average $(cut -d' ' -f1-3 /proc/loadavg)"
  ZV_MT940_BENCH_ENTRIES="$entries" ZV_MT940_BENCH_FILE="$file" "${pin[@]}" "$dir/benches/bench_MT940" \
    --benchmark_filter='^readsGenericFile/' --benchmark_repetitions="$runs" \
    --benchmark_report_aggregates_only=false --benchmark_out="$ours" --benchmark_out_format=json
  if [ -n "$modules" ]; then
    "${pin[@]}" node "$here/mt940js_read.js" "$modules" "$file" "$runs" "$ours" || true
  fi
  echo "   load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
done
