#!/usr/bin/python3
# Reads one OFX file with Debian's python3-ofxparse and prints its rate beside ours, taken from the JSON
# output of bench_OFX: ofxparse_read.py <scaled file> <bench_OFX json> <benchmark name> [runs]
# Both rates are taken on the process's CPU time (Google Benchmark's default), so that other work on a
# shared machine weighs on neither.
import json
import sys
import time
import warnings

import ofxparse

# ofxparse's HTML parser warns about XML input on every file; the warning says nothing about the rate.
warnings.filterwarnings("ignore")

path, ours_json, benchmark = sys.argv[1], sys.argv[2], sys.argv[3]
runs = int(sys.argv[4]) if len(sys.argv) > 4 else 1
best = None
count = 0
for _ in range(runs):
    start = time.process_time()
    with open(path, "rb") as f:
        ofx = ofxparse.OfxParser.parse(f)
    seconds = time.process_time() - start
    count = sum(len(account.statement.transactions) for account in ofx.accounts)
    best = seconds if best is None else min(best, seconds)
theirs = count / best
ours = None
with open(ours_json) as f:
    for row in json.load(f)["benchmarks"]:
        if row["name"].split("/")[0] == benchmark:
            ours = row.get("entries_per_s")
line = f"{path.rsplit('/', 1)[-1]}: python3-ofxparse {count} transactions in {best:.2f} s CPU = {theirs:,.0f} entries/s"
if ours:
    line += f"; ours {ours:,.0f} entries/s = {ours / theirs:.1f} times as fast"
print(line)
