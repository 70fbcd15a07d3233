#!/usr/bin/env bash
# Our camt.053 reading against `xmllint --noout` parsing the same file: the Swiss example statement scaled
# to 10,000 entries (by bench_Camt053), read to statement entries and parsed alone, side by side with
# xmllint in each round. The ratios are xmllint's time divided by ours (above 1: we are faster), of the
# medians of ZV_BENCH_ROUNDS rounds (7). Runs pinned to the cores in ZV_BENCH_CPUS (0,1) and prints the
# load average: on a shared machine compare the ratios of one run, not times of different runs.
# ZV_BENCH_BUILD_DIR picks an existing build directory (default build-bench, configured here).
#   benches/camt053_compare.sh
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
cmake --build "$dir" -j 2 --target bench_Camt053
command -v xmllint >/dev/null || { echo "xmllint is not installed (Debian: libxml2-utils)"; exit 1; }
echo "== camt.053, 10,000 entries, pinned to cores $cpus; load average $(cut -d' ' -f1-3 /proc/loadavg)"
ZV_BENCH_ROUNDS="${ZV_BENCH_ROUNDS:-7}" taskset -c "$cpus" "$dir/benches/bench_Camt053" \
  --benchmark_filter='^camt053VersusXmllint' --benchmark_counters_tabular=true
echo "== load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
