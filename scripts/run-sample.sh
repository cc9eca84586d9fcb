#!/usr/bin/env bash
# The main job on the sample folders shipped in samples/: a plain diff of the
# old and the new version into the build folder, then its statistics.
set -euo pipefail
build=${1:-build}
bin="$build/bin"
if [ ! -x "$bin/ZorvelW" ]; then
  echo "The diff maker is not built yet; nothing to run on the samples."
  exit 0
fi
"$bin/ZorvelW" --plain --yes -o samples/old -n samples/new -d "$build/samples.zv"
echo "Diff written to $build/samples.zv ($(wc -c < "$build/samples.zv") bytes)."
