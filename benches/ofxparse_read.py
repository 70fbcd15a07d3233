#!/usr/bin/python3
# Reads one OFX file with Debian's python3-ofxparse and prints its median elapsed time beside ours, taken
# from the JSON output of bench_OFX (its rounds, not their aggregates), and the ratio of the two medians:
#   ofxparse_read.py <scaled file> <bench_OFX json> <benchmark name> [rounds, at least 5]
# benches/ofx_compare.sh runs both pinned to the same cores.
import json
import statistics
import sys
import time
import warnings

import ofxparse

# ofxparse's HTML parser warns about XML input on every file; the warning says nothing about the rate.
warnings.filterwarnings("ignore")

path, ours_json, benchmark = sys.argv[1], sys.argv[2], sys.argv[3]
runs = max(5, int(sys.argv[4]) if len(sys.argv) > 4 else 5)
times = []
count = 0
for _ in range(runs):
    start = time.perf_counter()
    with open(path, "rb") as f:
        ofx = ofxparse.OfxParser.parse(f)
    times.append(time.perf_counter() - start)
    count = sum(len(account.statement.transactions) for account in ofx.accounts)
theirs = statistics.median(times)
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
ours = []
entries = None
size = None
with open(ours_json) as f:
    for row in json.load(f)["benchmarks"]:
        if row["name"].split("/")[0] == benchmark and row.get("run_type") != "aggregate":
            ours.append(row["real_time"] * scale[row.get("time_unit", "ns")])
            entries = row.get("entries")
            size = row.get("bytes_per_second", 0) * ours[-1]
line = (f"{path.rsplit('/', 1)[-1]}: python3-ofxparse {count} transactions in {theirs * 1e3:,.0f} ms "
        f"(median of {runs})")
if ours:
    mine = statistics.median(ours)
    line += (f"; ours {entries:,.0f} in {mine * 1e3:.1f} ms (median of {len(ours)}, "
             f"{size / mine / 1e6:,.0f} MB/s) = {theirs / mine:.1f} times as fast")
print(line)
