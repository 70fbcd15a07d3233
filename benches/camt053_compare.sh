#!/usr/bin/env bash
# Our camt.053 reading against `xmllint --noout` parsing the same file: the Swiss example statement scaled
# to 10,000 entries (by bench_Camt053), read to statement entries and parsed alone, side by side with
# xmllint in each round. The ratios are xmllint's time divided by ours (above 1: we are faster), of the
# medians of ZV_BENCH_RUNS rounds (7). Runs pinned to the cores in ZV_BENCH_CORES (0,1) and prints the
# load average: on a shared machine compare the ratios of one run, not times of different runs.
# ZV_BENCH_BUILD_DIR picks an existing build directory (default build-bench, configured here).
#   benches/camt053_compare.sh
exec "$(dirname "$0")/xmllint_side_by_side.sh" bench_Camt053 camt053VersusXmllint 7 "camt.053, 10,000 entries"
