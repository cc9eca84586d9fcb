#!/usr/bin/env bash
# Applying a diff: KelpaW against hpatchz (HDiffPatch) and against copying
# the new version with `cp -a`, in one run with hyperfine, on
# relocation-like pairs (bench/real/gen_reloc.py) and on the sets that
# scripts/bench-real.sh caches. KelpaW also runs under eatmydata, which
# turns its syncs to disk into nothing, so that what durability costs shows
# apart. Every result is compared with the new version first.
#
#   bench/apply_speed.sh BIN_DIR [runs] [other KelpaW ...]
#
# BIN_DIR holds ZorvelW and KelpaW; further KelpaW binaries (an older build)
# are timed on the same diffs in the same run.
#   SETS=reloc-8,reloc-32,typescript,esbuild,gen-10,gen-100 (the default):
#     reloc-N is a generated relocation-like pair of N MiB; the other names
#     are folders of ~/.cache/zorvel-bench/sets (made by scripts/bench-real.sh)
#     and are skipped, saying so, when they are not there.
#   ZV_HDIFFPATCH=DIR: where hdiffz and hpatchz are (HDiffPatch 4.12.0); by
#     default ../shared/peers/hdiffpatch-4.12.0 beside the repository or its
#     parent. Without them the peer column is left out, saying so.
# Memory: peak RSS as the system counts it (getrusage: it includes the pages
# of mapped files that were touched, which are the system's file cache) and
# the peak of anonymous memory alone (RssAnon, sampled every millisecond).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bins=${1:?usage: $0 BIN_DIR [runs] [other KelpaW ...]}
bins=$(cd "$bins" && pwd)
runs=${2:-5}
shift $(($# < 2 ? $# : 2))
others=("$@")
sets=${SETS:-reloc-8,reloc-32,typescript,esbuild,gen-10,gen-100}
work=${ZV_BENCH_WORK:-/tmp/zv-bench-apply}
cache=${ZV_BENCH_CACHE:-$HOME/.cache/zorvel-bench/sets}

"$root/scripts/install-deps.sh" hyperfine eatmydata time >/dev/null

peers=${ZV_HDIFFPATCH:-}
if [ -z "$peers" ]; then
  for candidate in "$root/../shared/peers/hdiffpatch-4.12.0" "$root/../../shared/peers/hdiffpatch-4.12.0"; do
    [ -x "$candidate/hpatchz" ] && peers=$(cd "$candidate" && pwd) && break
  done
fi
if [ -n "$peers" ] && [ ! -x "$peers/hpatchz" ]; then
  echo "no hpatchz in $peers" >&2
  exit 1
fi
[ -n "$peers" ] || echo "hdiffz/hpatchz not found (set ZV_HDIFFPATCH): no HDiffPatch column"

mkdir -p "$work"

# The old and new folders of a set, made or found.
versions_of() {
  local name=$1
  case $name in
    reloc-*)
      local dir=$work/$name
      [ -f "$dir/new/reloc.bin" ] || python3 "$root/bench/real/gen_reloc.py" "$dir" --mib "${name#reloc-}" >&2
      echo "$dir" ;;
    *)
      [ -d "$cache/$name/old" ] && [ -d "$cache/$name/new" ] && echo "$cache/$name" ;;
  esac
}

# Prints the peak anonymous memory of a command in KiB (sampled).
peak_anonymous() {
  python3 - "$@" <<'EOF'
import subprocess, sys, time
process = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
peak = 0
while process.poll() is None:
    try:
        with open(f"/proc/{process.pid}/status") as status:
            for line in status:
                if line.startswith("RssAnon:"):
                    peak = max(peak, int(line.split()[1]))
    except OSError:
        pass
    time.sleep(0.001)
print(peak)
EOF
}

IFS=, read -ra names <<<"$sets"
for name in "${names[@]}"; do
  versions=$(versions_of "$name") || { echo "== $name: not in $cache (run scripts/bench-real.sh), skipped"; continue; }
  old=$versions/old new=$versions/new
  diff=$work/$name.zv hdiff=$work/$name.hdiff
  # A diff is made again when the diff maker changed since.
  [ "$diff" -nt "$bins/ZorvelW" ] ||
    "$bins/ZorvelW" --console --plain --yes -o "$old" -n "$new" -d "$diff" -x >/dev/null
  if [ -n "$peers" ] && [ ! -f "$hdiff" ]; then
    "$peers/hdiffz" -m-6 -SD -c-zstd-21-24 -p-8 -d "$old" "$new" "$hdiff" >/dev/null
  fi
  echo "== $name: $(du -sh --apparent-size "$new" | cut -f1) new version," \
    "diff $(stat -c %s "$diff") bytes${peers:+, hdiff $(stat -c %s "$hdiff") bytes}"

  target=$work/target result=$work/result
  # Every prepare step ends with a sync: the pages it dirtied (the copied old
  # version, the files it removed) are written before the timed command
  # starts, instead of during it and only in the columns that copy a tree.
  restore="rm -rf '$target' && cp -a '$old' '$target' && sync"
  commands=()
  for kelpaw in "$bins/KelpaW" ${others[@]+"${others[@]}"}; do
    bash -c "$restore"
    "$kelpaw" --console -d "$diff" -t "$target" >/dev/null
    diff -r "$target" "$new" >/dev/null || { echo "$kelpaw: result differs" >&2; exit 1; }
    commands+=(-n "$kelpaw" --prepare "$restore" "'$kelpaw' --console -d '$diff' -t '$target'")
  done
  commands+=(-n "KelpaW without syncs" --prepare "$restore"
             "eatmydata '$bins/KelpaW' --console -d '$diff' -t '$target'")
  if [ -n "$peers" ]; then
    rm -rf "$result"
    "$peers/hpatchz" "$old" "$hdiff" "$result" >/dev/null
    diff -r "$result" "$new" >/dev/null || { echo "hpatchz: result differs" >&2; exit 1; }
    commands+=(-n hpatchz --prepare "rm -rf '$result' && sync" "'$peers/hpatchz' '$old' '$hdiff' '$result'")
  fi
  commands+=(-n "cp -a" --prepare "rm -rf '$result' && sync" "cp -a '$new' '$result'")
  hyperfine --style none --runs "$runs" --export-json "$work/$name.json" "${commands[@]}" >/dev/null

  python3 - "$work/$name.json" <<'EOF'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
kelpaw = next(iter(results.values()))["median"]
for command, r in results.items():
    print(f"  {command:<40} median {r['median']:8.3f} s  ({r['median'] / kelpaw:5.2f}x KelpaW)")
EOF
  bash -c "$restore"
  /usr/bin/time -f %M -o "$work/rss" "$bins/KelpaW" --console -d "$diff" -t "$target" >/dev/null 2>&1
  rss=$(cat "$work/rss")
  bash -c "$restore"
  anonymous=$(peak_anonymous "$bins/KelpaW" --console -d "$diff" -t "$target")
  if [ -n "$peers" ]; then
    rm -rf "$result"
    /usr/bin/time -f %M -o "$work/rss" "$peers/hpatchz" "$old" "$hdiff" "$result" >/dev/null 2>&1
    peer_rss=$(cat "$work/rss")
    rm -rf "$result"
    peer_anonymous=$(peak_anonymous "$peers/hpatchz" "$old" "$hdiff" "$result")
  fi
  awk -v r="$rss" -v a="$anonymous" -v pr="${peer_rss:-}" -v pa="${peer_anonymous:-}" 'BEGIN {
    printf "  KelpaW  peak RSS %.1f MiB, anonymous %.1f MiB\n", r / 1024, a / 1024
    if (pr != "") printf "  hpatchz peak RSS %.1f MiB, anonymous %.1f MiB\n", pr / 1024, pa / 1024 }'
done
