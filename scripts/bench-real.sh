#!/usr/bin/env bash
# Real-data benchmark: ZorvelW/KelpaW against HDiffPatch, xdelta3, zstd
# --patch-from, bsdiff and rsync batches on npm releases, a generated scaling
# series and generated relocation tables. Data is cached in
# ~/.cache/zorvel-bench; the table goes to build-bench-real/bench-real.md.
#   RUNS=3 SETS=typescript,esbuild,gen-10,gen-100,reloc-2,reloc-8 scripts/bench-real.sh
# HDiffPatch is not packaged: HDIFFPATCH_DIR names the folder of its hdiffz
# and hpatchz (default: ../shared/peers/hdiffpatch-4.12.0 beside the
# repository); where they are absent it is skipped, and the report says so.
set -euo pipefail
build=${BUILD_BENCH_REAL:-build-bench-real}
runs=${RUNS:-3}
sets=${SETS:-typescript,esbuild,gen-10,gen-100,gen-1000,reloc-2,reloc-8,reloc-32,random-4,random-16,random-64,zeros-16,zeros-64}
hdiffpatch=${HDIFFPATCH_DIR:-$(cd "$(dirname "$0")/.." && pwd)/../shared/peers/hdiffpatch-4.12.0}

"$(dirname "$0")/install-deps.sh" xdelta3 zstd rsync time bsdiff
command -v npm >/dev/null || { echo "npm is needed to fetch the releases" >&2; exit 1; }

# -O2 with symbols: the build users get, and one that perf can read.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_TESTS=OFF >/dev/null
cmake --build "$build" --target ZorvelW KelpaW

python3 bench/real/bench_real.py --bin "$build/bin" --runs "$runs" --sets "$sets" \
  --out "$build/bench-real.md" --checksums "$build/bench-real.sha256" \
  --hdiffpatch "$hdiffpatch"

# Speed work on the engines must not change a byte of their output: each
# diff is compared with the checksum recorded for its data set.
awk 'NR == FNR { want[$2] = $1; next }
     ($2 in want) { print ($1 == want[$2] ? "same bytes:    " : "CHANGED BYTES: ") $2 }' \
  bench/real/diff-checksums.sha256 "$build/bench-real.sha256"
