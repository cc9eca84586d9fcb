#!/usr/bin/env bash
# The main job on the sample folders shipped in samples/.
set -euo pipefail
build=${1:-build}
bin="$build/bin"
if [ ! -x "$bin/ZorvelW" ]; then
  echo "The diff maker is not built yet; nothing to run on the samples."
  exit 0
fi
