#!/usr/bin/env bash
# Our OFX reading time against Debian's python3-ofxparse on the same files: two public OFX samples (the
# SGML and the XML form) grown to about 20,000 transactions each (ZV_OFX_BENCH_TRANSACTIONS) by bench_OFX.
# Both readers run pinned to the same two cores (ZV_BENCH_CORES, default 0,1), each ZV_BENCH_RUNS rounds (at
# least 5), and the ratio is taken of the median elapsed times; the load average is printed with each
# file. python3-ofxparse is only measured, never used by the program; without it the script reports our
# times alone. Builds bench_OFX into build-bench, or reuses ZV_BENCH_BUILD_DIR (an optimised build with
# benches).
#   benches/ofx_compare.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
runs="${ZV_BENCH_RUNS:-5}"
[ "$runs" -ge 5 ] || runs=5
cores="${ZV_BENCH_CORES:-0,1}"
pin=(taskset -c "$cores")
if [ -n "${ZV_BENCH_BUILD_DIR:-}" ]; then
  source "$root/scripts/env.sh"
  dir="$(cd "$ZV_BENCH_BUILD_DIR" && pwd)"
else
  ZV_WITH_BENCHES=1 "$root/scripts/setup"
  source "$root/scripts/env.sh"
  dir="$root/build-bench"
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZV_TESTS=OFF -DZV_BENCHES=ON >/dev/null
fi
cmake --build "$dir" -j 2 --target bench_OFX
files="$dir/ofx-bench"
mkdir -p "$files"
echo "== cores $cores, $runs rounds each; load average $(cut -d' ' -f1-3 /proc/loadavg)"
ZV_OFX_BENCH_DIR="$files" "${pin[@]}" "$dir/benches/bench_OFX" --benchmark_counters_tabular=true \
  --benchmark_repetitions="$runs" --benchmark_out="$files/ours.json" --benchmark_out_format=json
if /usr/bin/python3 -c 'import ofxparse' 2>/dev/null; then
  for form in Sgml Xml; do
    echo "   load average $(cut -d' ' -f1-3 /proc/loadavg)"
    lower="$(echo "$form" | tr '[:upper:]' '[:lower:]')"
    "${pin[@]}" /usr/bin/python3 "$here/ofxparse_read.py" "$files/ofx-$lower-scaled.ofx" "$files/ours.json" \
      "readsScaledOFX$form" "$runs"
  done
else
  echo "python3-ofxparse is not installed (scripts/setup with ZV_WITH_BENCHES=1 installs it): our times alone"
fi
echo "   load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
