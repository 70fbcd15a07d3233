#!/usr/bin/env bash
# Our MT940 reading rate against the npm package mt940-js on the same scaled file of about 100,000
# entries, each read ZV_BENCH_RUNS times (3). Builds the MT940 benchmark into build-bench; installs mt940-js into build-bench/npm when npm is
# there (it is only measured, never used by the program); without it reports our rate alone.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
source "$root/scripts/env.sh"
dir="$root/build-bench"
# Only the benchmark and what it links: the machine may be shared.
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZV_TESTS=OFF -DZV_BENCHES=ON >/dev/null
cmake --build "$dir" -j 2 --target bench_MT940
file="$dir/mt940-scaled.sta"
ZV_MT940_BENCH_FILE="$file" "$dir/benches/bench_MT940" --benchmark_filter=readsGenericFile \
  --benchmark_repetitions="${ZV_BENCH_RUNS:-3}"
if command -v npm >/dev/null && command -v node >/dev/null; then
  mkdir -p "$dir/npm"
  if (cd "$dir/npm" && npm install --no-audit --no-fund --silent mt940-js tslib >/dev/null 2>&1); then
    node "$here/mt940js_read.js" "$dir/npm/node_modules" "$file" "${ZV_BENCH_RUNS:-3}" || true
  else
    echo "mt940-js could not be installed: our rate alone"
  fi
else
  echo "node/npm not available: our rate alone"
fi
