#!/usr/bin/env bash
# Every benchmark that carries a speed or memory goal, one after the other, pinned to the two cores in
# ZV_BENCH_CORES (0,1), each the median of at least five rounds, with the load average before each line:
# the readers side by side with their anchors (the compare scripts), the stores, the binder, the keyed
# archive, the payments and the bills. Builds what it needs into ZV_BENCH_BUILD_DIR (default build-bench).
# Prints one summary line per goal at the end; the full output of each benchmark is kept in
# <build>/goals/<name>.log. Run it on a calm machine: the figures of a loaded one do not compare.
#   benches/goals.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
source "$root/scripts/env.sh"
cores="${ZV_BENCH_CORES:-0,1}"
pin=(taskset -c "$cores")
dir="${ZV_BENCH_BUILD_DIR:-$root/build-bench}"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZV_TESTS=OFF -DZV_BENCHES=ON >/dev/null
fi
dir="$(cd "$dir" && pwd)"
"${pin[@]}" cmake --build "$dir" -j 2 --target bench_MT940 bench_OFX bench_Camt053 bench_Pain001 bench_Barcode \
  bench_Bills bench_KeyedArchive bench_Binder bench_SharedBankEntries bench_Payments
logs="$dir/goals"
mkdir -p "$logs"
export ZV_BENCH_BUILD_DIR="$dir" ZV_BENCH_CORES="$cores"

run() { # name command...: the output into the log, the load average first
  local name="$1"
  shift
  echo "== $name (load average $(cut -d' ' -f1-3 /proc/loadavg))"
  { echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"; "$@"; } >"$logs/$name.log" 2>&1 || echo "   failed: see $logs/$name.log"
}
bench() { # name binary filter [environment...]: five rounds, the aggregates only
  local name="$1" binary="$2" filter="$3"
  shift 3
  run "$name" env "$@" "${pin[@]}" "$dir/benches/$binary" --benchmark_filter="$filter" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_counters_tabular=true
}

run mt940 "$here/mt940_compare.sh" 20000
run ofx "$here/ofx_compare.sh"
run camt053 "$here/camt053_compare.sh"
run pain001 "$here/pain001_compare.sh"
run qr "${pin[@]}" "$dir/benches/bench_Barcode" --benchmark_filter='^BM_VersusLibrary' --benchmark_counters_tabular=true
run pdfbill "${pin[@]}" "$dir/benches/bench_Bills" --benchmark_filter='^BM_VersusPdftoppmZbarimg' \
  --benchmark_counters_tabular=true
bench keyedarchive bench_KeyedArchive '^BM_Archive/'
bench binder bench_Binder '^BM_(SaveBinder|OpenBinder|OpenBinderMemory)/'
bench store bench_SharedBankEntries '^BM_(SaveStore|LoadStore)/' ZV_BENCH_RECORDS=100000
run bookings "${pin[@]}" "$dir/benches/bench_SharedBankEntries" --benchmark_filter='^BM_StoreBookingsOfOneAmount' \
  --benchmark_counters_tabular=true
bench payments bench_Payments '^BM_(PaymentMadeAndSixAttributesSet|SortByColumn/benName)'

echo
echo "== summary (medians; cores $cores)"
grep -h -E "takes .* times as long|ratio|median|mt940-js|ofxparse" "$logs"/*.log | grep -v -E "_(mean|stddev|cv) " ||
  true
