#!/usr/bin/env bash
# Our OFX reading rate against Debian's python3-ofxparse on the same files: two public OFX samples (the
# SGML and the XML form) grown to about 50,000 transactions each by bench_OFX. python3-ofxparse is only
# measured, never used by the program; without it the script reports our rates alone.
#   benches/ofx_compare.sh [ofxparse runs per file, default 1]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
ZV_WITH_BENCHES=1 "$root/scripts/setup"
source "$root/scripts/env.sh"
dir="$root/build-bench"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZV_TESTS=OFF -DZV_BENCHES=ON >/dev/null
cmake --build "$dir" -j "$ZV_JOBS" --target bench_OFX
files="$dir/ofx-bench"
mkdir -p "$files"
ZV_OFX_BENCH_DIR="$files" "$dir/benches/bench_OFX" --benchmark_counters_tabular=true \
  --benchmark_out="$files/ours.json" --benchmark_out_format=json
if /usr/bin/python3 -c 'import ofxparse' 2>/dev/null; then
  /usr/bin/python3 "$here/ofxparse_read.py" "$files/ofx-sgml-scaled.ofx" "$files/ours.json" readsScaledOFXSgml "${1:-1}"
  /usr/bin/python3 "$here/ofxparse_read.py" "$files/ofx-xml-scaled.ofx" "$files/ours.json" readsScaledOFXXml "${1:-1}"
else
  echo "python3-ofxparse is not installed (scripts/setup with ZV_WITH_BENCHES=1 installs it): our rates alone"
fi
