#!/usr/bin/env bash
# Runs every libFuzzer target in a folder for a short while, each with its seed corpus.
# JOBS targets run at once (default: one per core), each for the full time, so the
# stage takes about seconds * ceil(targets / JOBS). Each target's output goes to its
# own log: the tail is shown when it passes, the whole log when it fails, and the
# script fails when any target does.
set -euo pipefail
dir=${1:?folder of fuzz targets}
seconds=${2:-30}
jobs=${JOBS:-$(nproc)}
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs one target in the background; its exit status lands in $scratch/<name>.status.
start() {
  local target=$1 name
  name=$(basename "$target")
  local work="$scratch/$name.corpus"
  mkdir "$work"
  local seeds="$root/tests/fuzz/corpus/$name"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
  echo "== $name for ${seconds}s"
  (
    set +e
    "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 \
      -print_final_stats=1 "$work" >"$scratch/$name.log" 2>&1
    echo $? >"$scratch/$name.status"
  ) &
}

names=()
for target in "$dir"/fuzz_*; do
  [ -x "$target" ] || continue
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  start "$target"
  names+=("$(basename "$target")")
done
wait

if [ ${#names[@]} -eq 0 ]; then
  echo "no fuzz targets in $dir" >&2
  exit 1
fi

failed=()
for name in "${names[@]}"; do
  code=$(cat "$scratch/$name.status" 2>/dev/null || echo missing)
  if [ "$code" = 0 ]; then
    echo "== $name passed"
    tail -n 20 "$scratch/$name.log"
  else
    echo "== $name FAILED (exit status $code); its whole output:"
    cat "$scratch/$name.log"
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "== fuzz targets that failed: ${failed[*]}" >&2
  exit 1
fi
