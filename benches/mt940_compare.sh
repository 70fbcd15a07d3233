#!/usr/bin/env bash
# Our MT940 reading rate against the npm package mt940-js on the same scaled file of about 100,000
# entries. Builds the benchmarks like scripts/bench; installs mt940-js into build-bench/npm when npm is
# there (it is only measured, never used by the program); without it reports our rate alone.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
source "$root/scripts/env.sh"
dir="$root/build-bench"
zv_build "$dir" -DCMAKE_BUILD_TYPE=Release -DZV_TESTS=OFF -DZV_BENCHES=ON
file="$dir/mt940-scaled.sta"
ZV_MT940_BENCH_FILE="$file" "$dir/benches/bench_MT940"
if command -v npm >/dev/null && command -v node >/dev/null; then
  mkdir -p "$dir/npm"
  if (cd "$dir/npm" && npm install --no-audit --no-fund --silent mt940-js tslib >/dev/null 2>&1); then
    node "$here/mt940js_read.js" "$dir/npm/node_modules" "$file" 3 || true
  else
    echo "mt940-js could not be installed: our rate alone"
  fi
else
  echo "node/npm not available: our rate alone"
fi
