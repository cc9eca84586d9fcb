#!/usr/bin/env bash
# System calls and wall time of KelpaW applying one diff of many small files
# spread over many folders, where walking the folders costs more than the
# data. Prints `strace -c -f` counts of one run and the median time of
# several runs for each KelpaW given, every result checked against the new
# version.
#
#   bench/patch_syscalls.sh BIN_DIR [runs] [other KelpaW ...]
#
# BIN_DIR holds ZorvelW and KelpaW; further KelpaW binaries (an older build)
# are measured on the same diff in the same run. The default set is 1,500
# files of 2 to 20 KB in 100 folders (150 with their parents); ZV_PATCH_SET=gen-100 uses the
# generated 100 MiB set of bench/real/gen_tree.py instead (1,476 files).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bins=${1:?usage: $0 BIN_DIR [runs] [other KelpaW ...]}
runs=${2:-11}
shift $(($# < 2 ? $# : 2))
work=${ZV_BENCH_WORK:-/tmp/zv-bench-patch-syscalls}
set_name=${ZV_PATCH_SET:-small}

command -v strace >/dev/null || { echo "strace is not installed" >&2; exit 1; }
mkdir -p "$work"

if [ "$set_name" = gen-100 ]; then
  [ -d "$work/gen-100/new" ] || python3 "$root/bench/real/gen_tree.py" "$work/gen-100" --mib 100 --seed 100
  versions=$work/gen-100
else
  versions=$work/small
  [ -d "$versions/new" ] || python3 - "$versions" <<'EOF'
import os, random, sys
out = sys.argv[1]
rng = random.Random(15)
words = [bytes(rng.choices(b"abcdefghijklmnopqrstuvwxyz", k=rng.randrange(2, 9))) for _ in range(500)]
def text(size):
    return b" ".join(rng.choices(words, k=size // 4))[:size]
def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
folders = [f"top{t:02d}/sub{s:02d}" + ("/deep" if s % 3 == 0 else "") for t in range(10) for s in range(10)]
for i, folder in enumerate(folders):
    for n in range(15):
        rel = f"{folder}/file{n:02d}.txt"
        data = text(rng.randrange(2000, 20000))
        write(f"{out}/old/{rel}", data)
        roll = rng.random()
        if i == 7 or roll < 0.04:
            continue  # deleted: one whole folder and a few files
        if roll < 0.24:
            at = rng.randrange(len(data))
            data = data[:at] + text(rng.randrange(10, 500)) + data[at + rng.randrange(0, 300):]
        write(f"{out}/new/{rel}", data)
    if rng.random() < 0.5:
        write(f"{out}/new/{folder}/added.txt", text(5000))
write(f"{out}/new/newtop/sub/readme.txt", text(3000))
EOF
fi

diff_file=$work/$set_name.zv
[ -f "$diff_file" ] || "$bins/ZorvelW" --console --plain --yes -o "$versions/old" \
  -n "$versions/new" -d "$diff_file" -x >/dev/null

echo "set $set_name: $(find "$versions/old" -type f | wc -l) files in" \
  "$(find "$versions/old" -type d | wc -l) folders, diff $(stat -c %s "$diff_file") bytes"

for kelpaw in "$bins/KelpaW" "$@"; do
  echo "== $kelpaw"
  rm -rf "$work/target"
  cp -a "$versions/old" "$work/target"
  strace -c -f -o "$work/strace.txt" "$kelpaw" --console -d "$diff_file" -t "$work/target" >/dev/null 2>&1
  diff -r "$work/target" "$versions/new" >/dev/null || { echo "result differs" >&2; exit 1; }
  # Columns: % time, seconds, usecs/call, calls, [errors], syscall.
  awk '$1 ~ /^[0-9.]+$/ { printf "  %-12s %8d\n", $NF, $4 }' "$work/strace.txt" |
    sort -k2 -nr | head -13
  times=()
  for ((i = 0; i < runs; i++)); do
    rm -rf "$work/target"
    cp -a "$versions/old" "$work/target"
    start=$(date +%s.%N)
    "$kelpaw" --console -d "$diff_file" -t "$work/target" >/dev/null 2>&1
    end=$(date +%s.%N)
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')")
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')
  echo "  median of $runs runs: $median s"
done
