#!/usr/bin/env bash
# Runs every micro-benchmark that was built.
set -euo pipefail
dir=${1:?build folder}
for bench in "$dir"/bench/bench_*; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" --benchmark_min_time=0.5
done
