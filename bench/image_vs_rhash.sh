#!/usr/bin/env bash
# Creating a checksum image with TovinW against `rhash --crc32 --recursive`
# over the same tree, in the same run. Both read every byte of every file
# and compute its CRC-32; the tree is read once before timing so that both
# find it in the page cache. Prints the best of several runs of each and the
# ratio (above 1: TovinW is faster).
#
#   bench/image_vs_rhash.sh [TovinW binary] [runs]
#
# The tree (20,000 files in 100 folders, 1 GiB in all) is generated once
# under /tmp and kept for later runs; ZV_BENCH_TREE names another place.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
tovinw=${1:-$root/build-bench/bin/TovinW}
runs=${2:-5}
tree=${ZV_BENCH_TREE:-/tmp/zv-bench-image-tree}
folders=100
files_per_folder=200
file_size=53687 # 20,000 files of this size make 1 GiB

command -v rhash >/dev/null || { echo "rhash is not installed" >&2; exit 1; }
[ -x "$tovinw" ] || { echo "no TovinW at $tovinw (build it first)" >&2; exit 1; }

if [ ! -f "$tree/.complete" ]; then
  echo "Generating $((folders * files_per_folder)) files in $tree ..."
  rm -rf "$tree"
  mkdir -p "$tree"
  for ((d = 0; d < folders; d++)); do
    dir=$(printf '%s/dir%03d' "$tree" "$d")
    mkdir -p "$dir"
    head -c $((files_per_folder * file_size)) /dev/urandom |
      (cd "$dir" && split -b "$file_size" -a 3 -d - file)
  done
  touch "$tree/.complete"
fi

image=$(mktemp /tmp/zv-bench-image.XXXXXX.crc)
trap 'rm -f "$image"' EXIT

# Reads the tree once so that neither tool pays for the disk.
cat "$tree"/dir*/* >/dev/null

seconds() { date +%s.%N; }

best_of() {
  local best="" start end elapsed
  for ((i = 0; i < runs; i++)); do
    start=$(seconds)
    # A failed run would time nothing useful.
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    end=$(seconds)
    elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
    if [ -z "$best" ] || awk -v e="$elapsed" -v b="$best" 'BEGIN { exit !(e < b) }'; then
      best=$elapsed
    fi
  done
  echo "$best"
}

tovinw_cmd=("$tovinw" -c -y -f "$tree" -i "$image")
rhash_cmd=(rhash --crc32 --recursive "$tree")
tovinw_time=$(best_of "${tovinw_cmd[@]}")
rhash_time=$(best_of "${rhash_cmd[@]}")
bytes=$((folders * files_per_folder * file_size))

printf 'tree: %s (%d files, %d bytes)\n' "$tree" $((folders * files_per_folder)) "$bytes"
report() { # name seconds command...
  local name=$1 time=$2
  shift 2
  awk -v n="$name" -v t="$time" -v b="$bytes" -v c="$*" \
    'BEGIN { printf "%-8s %8.3f s  %7.1f MiB/s   %s\n", n, t, b / t / 1048576, c }'
}
report TovinW "$tovinw_time" "${tovinw_cmd[@]}"
report rhash "$rhash_time" "${rhash_cmd[@]}"
awk -v r="$rhash_time" -v t="$tovinw_time" -v n="$runs" \
  'BEGIN { printf "ratio rhash/TovinW: %.2f (best of %d runs each)\n", r / t, n }'
