#!/usr/bin/env bash
# Peak memory of KelpaW on a diff of many folder records: a small diff (a few
# hundred kilobytes for ten million records) in which every item gives the
# same folder a new time, so that each one leaves an undo record. Prints the
# diff's size, KelpaW's wall time and its maximum resident set size
# (/usr/bin/time -v) for each KelpaW given. The goal is below 128 MiB.
#
#   bench/patch_memory.sh BENCH_BUILD_DIR KELPAW [count] [other KelpaW ...]
#
# BENCH_BUILD_DIR is a build with -DZV_BENCH=ON (it holds
# bench/make_folder_record_diff); count defaults to 10,000,000.
set -euo pipefail

build=${1:?usage: $0 BENCH_BUILD_DIR KELPAW [count] [other KelpaW ...]}
kelpaw=${2:?usage: $0 BENCH_BUILD_DIR KELPAW [count] [other KelpaW ...]}
count=${3:-10000000}
shift $(($# < 3 ? $# : 3))
work=${ZV_BENCH_WORK:-/tmp/zv-bench-patch-memory}
mkdir -p "$work"

diff=$work/folders-$count.zv
[ -f "$diff" ] || "$build/bench/make_folder_record_diff" "$count" "$diff"
echo "diff of $count folder records: $(stat -c %s "$diff") bytes"

for program in "$kelpaw" "$@"; do
  rm -rf "$work/target"
  mkdir -p "$work/target/a"
  report=$(/usr/bin/time -v "$program" --console -d "$diff" -t "$work/target" 2>&1 >/dev/null) || true
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' <<<"$report")
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' <<<"$report")
  status=$(sed -n 's/.*Exit status: //p' <<<"$report")
  printf '%s: exit %s, %s wall, max RSS %.1f MiB\n' "$program" "$status" "$wall" "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')"
done
