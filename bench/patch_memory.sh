#!/usr/bin/env bash
# Peak memory of KelpaW on two small hostile diffs:
#  - folders: a diff of many folder records (a few hundred kilobytes for ten
#    million) in which every item gives the same folder a new time, so that
#    each one leaves an undo record;
#  - bomb: an 877-byte diff whose body expands to 2 GiB of zeros (no item
#    list: the run ends as a damaged diff once it has expanded it all).
# Prints each diff's size, then for each KelpaW given its exit status, wall
# time and maximum resident set size (/usr/bin/time -v), and the ratio of
# each later KelpaW's figures to the first one's. The goal is below 128 MiB.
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

folders=$work/folders-$count.zv
[ -f "$folders" ] || "$build/bench/make_folder_record_diff" "$count" "$folders"
bomb=$work/bomb-2GiB.zv
[ -f "$bomb" ] || "$build/bench/make_folder_record_diff" --bomb 2147483647 "$bomb"

for diff in "$folders" "$bomb"; do
  echo "$(basename "$diff"): $(stat -c %s "$diff") bytes"
  first_rss='' first_wall=''
  for program in "$kelpaw" "$@"; do
    rm -rf "$work/target"
    mkdir -p "$work/target/a"
    report=$(/usr/bin/time -v "$program" --console -q -d "$diff" -t "$work/target" 2>&1 >/dev/null) || true
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' <<<"$report")
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' <<<"$report")
    status=$(sed -n 's/.*Exit status: //p' <<<"$report")
    seconds=$(awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }' <<<"$wall")
    ratio=''
    if [ -n "$first_rss" ]; then
      ratio=$(awk -v r="$rss" -v fr="$first_rss" -v s="$seconds" -v fs="$first_wall" \
        'BEGIN { printf " (RSS x%.3f, time x%.2f of the first)", r / fr, s / fs }')
    else
      first_rss=$rss first_wall=$seconds
    fi
    printf '  %s: exit %s, %s s wall, max RSS %.1f MiB%s\n' "$program" "$status" "$seconds" \
      "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" "$ratio"
  done
done
