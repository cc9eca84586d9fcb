#!/usr/bin/env bash
# Runs every libFuzzer target in a folder for a short while, each with its seed corpus.
set -euo pipefail
dir=${1:?folder of fuzz targets}
seconds=${2:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
for target in "$dir"/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  work=$(mktemp -d)
  seeds="$root/tests/fuzz/corpus/$name"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
  echo "== $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 \
       -print_final_stats=1 "$work" 2>&1 | tail -n 20; then
    status=1
  fi
  rm -rf "$work"
done
exit $status
