#!/usr/bin/env bash
# Shared by camt053_compare.sh and pain001_compare.sh: builds one benchmark and runs its side-by-side case
# with xmllint pinned to the cores in ZV_BENCH_CORES (0,1), ZV_BENCH_RUNS rounds, with the load average
# before and after. ZV_BENCH_BUILD_DIR picks an existing build directory (default build-bench, configured
# here).
#   benches/xmllint_side_by_side.sh <benchmark target> <case> <default rounds> <title>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
target="$1" case="$2" rounds="$3" title="$4"
source "$root/scripts/env.sh"
dir="${ZV_BENCH_BUILD_DIR:-$root/build-bench}"
cpus="${ZV_BENCH_CORES:-0,1}"
if [ -z "${ZV_BENCH_BUILD_DIR:-}" ]; then
  # Only the benchmark and what it links: the machine may be shared.
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZV_TESTS=OFF -DZV_BENCHES=ON >/dev/null
fi
cmake --build "$dir" -j 2 --target "$target"
command -v xmllint >/dev/null || { echo "xmllint is not installed (Debian: libxml2-utils)"; exit 1; }
echo "== $title, pinned to cores $cpus; load average $(cut -d' ' -f1-3 /proc/loadavg)"
ZV_BENCH_ROUNDS="${ZV_BENCH_RUNS:-$rounds}" taskset -c "$cpus" "$dir/benches/$target" \
  --benchmark_filter="^$case" --benchmark_counters_tabular=true
echo "== load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
