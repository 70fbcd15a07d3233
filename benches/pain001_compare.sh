#!/usr/bin/env bash
# Our credit-transfer writer with its in-process schema check against `xmllint --noout --schema` on the
# file it wrote: 10,000 payments, side by side in each round (by bench_Pain001). The ratio is xmllint's time
# divided by the writer's (above 1: the writer is faster), of the medians of ZV_BENCH_ROUNDS rounds (10).
# Runs pinned to the cores in ZV_BENCH_CPUS (0,1) and prints the load average: on a shared machine compare
# the ratios of one run, not times of different runs. ZV_BENCH_BUILD_DIR picks an existing build directory
# (default build-bench, configured here).
#   benches/pain001_compare.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
source "$root/scripts/env.sh"
dir="${ZV_BENCH_BUILD_DIR:-$root/build-bench}"
cpus="${ZV_BENCH_CPUS:-0,1}"
if [ -z "${ZV_BENCH_BUILD_DIR:-}" ]; then
  # Only the benchmark and what it links: the machine may be shared.
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZV_TESTS=OFF -DZV_BENCHES=ON >/dev/null
fi
cmake --build "$dir" -j 2 --target bench_Pain001
command -v xmllint >/dev/null || { echo "xmllint is not installed (Debian: libxml2-utils)"; exit 1; }
echo "== pain.001, 10,000 payments, pinned to cores $cpus; load average $(cut -d' ' -f1-3 /proc/loadavg)"
ZV_BENCH_ROUNDS="${ZV_BENCH_ROUNDS:-10}" taskset -c "$cpus" "$dir/benches/bench_Pain001" \
  --benchmark_filter='^writerAndValidationVersusXmllint' --benchmark_counters_tabular=true
echo "== load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
