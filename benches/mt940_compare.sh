#!/usr/bin/env bash
# Our MT940 reading rate against the npm package mt940-js, side by side in one run, on the same scaled
# files: about 20,000 entries (5 MB) and about 100,000 (26 MB), or the sizes given as arguments. Each file
# is read ZV_BENCH_RUNS times (3) by each reader; the ratio is taken of the best times. Builds the MT940
# benchmark into build-bench; installs mt940-js into build-bench/npm when npm is there (it is only
# measured, never used by the program); without it reports our rates alone. The machine's load average
# is printed with each file: on a shared machine, compare ratios of one run, not times of different runs.
#   benches/mt940_compare.sh [entries ...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
source "$root/scripts/env.sh"
dir="$root/build-bench"
runs="${ZV_BENCH_RUNS:-3}"
# Only the benchmark and what it links: the machine may be shared.
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZV_TESTS=OFF -DZV_BENCHES=ON >/dev/null
cmake --build "$dir" -j 2 --target bench_MT940
modules=""
if command -v npm >/dev/null && command -v node >/dev/null; then
  mkdir -p "$dir/npm"
  if [ -d "$dir/npm/node_modules/mt940-js" ] ||
    (cd "$dir/npm" && npm install --no-audit --no-fund --silent mt940-js tslib >/dev/null 2>&1); then
    modules="$dir/npm/node_modules"
  else
    echo "mt940-js could not be installed: our rates alone"
  fi
else
  echo "node/npm not available: our rates alone"
fi
[ $# -gt 0 ] || set -- 20000 100000
for entries in "$@"; do
  file="$dir/mt940-scaled-$entries.sta"
  ours="$dir/mt940-ours-$entries.json"
  echo "== about $entries entries; load average $(cut -d' ' -f1-3 /proc/loadavg)"
  ZV_MT940_BENCH_ENTRIES="$entries" ZV_MT940_BENCH_FILE="$file" "$dir/benches/bench_MT940" \
    --benchmark_filter='^readsGenericFile/' --benchmark_repetitions="$runs" \
    --benchmark_out="$ours" --benchmark_out_format=json
  if [ -n "$modules" ]; then
    node "$here/mt940js_read.js" "$modules" "$file" "$runs" "$ours" || true
  fi
done
