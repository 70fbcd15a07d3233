#!/usr/bin/env bash
# Our credit-transfer writer with its in-process schema check against `xmllint --noout --schema` on the
# file it wrote: 10,000 payments, side by side in each round (by bench_Pain001). The ratio is xmllint's time
# divided by the writer's (above 1: the writer is faster), of the medians of ZV_BENCH_RUNS rounds (10).
# Runs pinned to the cores in ZV_BENCH_CORES (0,1) and prints the load average: on a shared machine compare
# the ratios of one run, not times of different runs. ZV_BENCH_BUILD_DIR picks an existing build directory
# (default build-bench, configured here).
#   benches/pain001_compare.sh
exec "$(dirname "$0")/xmllint_side_by_side.sh" bench_Pain001 writerAndValidationVersusXmllint 10 \
  "pain.001, 10,000 payments"
