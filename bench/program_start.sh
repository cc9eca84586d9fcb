#!/usr/bin/env bash
# How fast and small the three programs start, for one or more builds:
# COUNT runs of `--version` (wall time of all, peak resident set of one) and
# one small run of each program on two generated folders (a plain diff, an
# image, the diff applied to a copy of the old folder). Without a display,
# then, when xvfb-run is there, with one; a run that opens a window instead
# of returning is stopped after 5 s and shown as "window". Each later build's
# figures are given as ratios to the first one's.
#
#   bench/program_start.sh BIN_DIR [other BIN_DIR ...]
#
# BIN_DIR holds ZorvelW, KelpaW and TovinW (and KelpaW.sfx, the window
# programs), e.g. build/bin.
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 BIN_DIR [other BIN_DIR ...]" >&2; exit 2; }
count=${ZV_BENCH_COUNT:-50}
work=${ZV_BENCH_WORK:-/tmp/zv-bench-program-start}

make_folders() {
  rm -rf "$work" && mkdir -p "$work/old/sub" "$work/new/sub"
  for i in 1 2 3; do
    seq 1 $((i * 1000)) > "$work/old/f$i.txt"
    seq 2 $((i * 1000 + 5)) > "$work/new/f$i.txt"
  done
  cp "$work/old/f1.txt" "$work/old/sub/"
  cp "$work/new/f2.txt" "$work/new/sub/"
}

# Prints "<seconds> <peak KiB>" of one run, or "window" when it did not end.
one_run() {
  local status
  /usr/bin/time -o "$work/time" -f '%e %M' timeout 5 "$@" > /dev/null 2>&1 < /dev/null &&
    status=0 || status=$?
  if [ "$status" = 124 ]; then echo window; else tail -1 "$work/time"; fi
}

# Prints "<seconds for all> <peak KiB of one>", or "window window".
versions() { # program
  local first start end
  first=$(one_run "$1" --version)
  if [ "$first" = window ]; then echo window window; return; fi
  start=$(date +%s.%N)
  for _ in $(seq "$count"); do "$1" --version > /dev/null 2>&1 < /dev/null || true; done
  end=$(date +%s.%N)
  printf "%.3f %s\n" "$(echo "$end - $start" | bc)" "${first#* }"
}

small_run() { # bin program
  local bin=$1
  case $2 in
  ZorvelW) rm -f "$work/m.zv"; one_run "$bin/ZorvelW" -o "$work/old" -n "$work/new" -d "$work/m" --plain -a -x ;;
  TovinW) one_run "$bin/TovinW" -c -f "$work/new" -i "$work/m.crc" -y ;;
  KelpaW)
    rm -rf "$work/target" && cp -a "$work/old" "$work/target"
    one_run "$bin/KelpaW" -q -d "$work/m.zv" -t "$work/target" # -q: the terminal, also on a desktop
    ;;
  esac
}

ratio() { # value first
  if [[ $1 =~ ^[0-9.]+$ && $2 =~ ^[0-9.]+$ ]] && [ "$(echo "$2 > 0" | bc)" = 1 ]; then
    printf '%.2fx' "$(echo "$1 / $2" | bc -l)"
  else
    printf -- '-'
  fi
}

measure() { # label BIN_DIR...
  echo "== $1"
  shift
  printf '%-8s %-40s %16s %12s %22s %12s\n' program build "${count}x --version s" "peak KiB" "small run s, peak KiB" ratios
  for program in ZorvelW TovinW KelpaW; do
    local first_time='' first_rss='' first_run=''
    for bin in "$@"; do
      read -r time rss < <(versions "$bin/$program")
      run=$(small_run "$bin" "$program")
      [ -n "$first_time" ] || { first_time=$time first_rss=$rss first_run=${run%% *}; }
      printf '%-8s %-40s %16s %12s %22s %s %s %s\n' "$program" "$bin" "$time" "$rss" "$run" \
        "$(ratio "$time" "$first_time")" "$(ratio "$rss" "$first_rss")" "$(ratio "${run%% *}" "$first_run")"
    done
  done
}

make_folders
bins=()
for bin in "$@"; do bins+=("$(cd "$bin" && pwd)"); done
env -u DISPLAY -u WAYLAND_DISPLAY bash -c "$(declare -f make_folders one_run versions small_run ratio measure); count=$count work=$work; measure 'without a display' ${bins[*]@Q}"
if command -v xvfb-run > /dev/null; then
  xvfb-run -a bash -c "$(declare -f make_folders one_run versions small_run ratio measure); count=$count work=$work; measure 'with a display (Xvfb)' ${bins[*]@Q}"
fi
