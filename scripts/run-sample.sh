#!/usr/bin/env bash
# The main job on the sample folders shipped in samples/: a plain diff of the
# old and the new version, applied to a copy of the old version, which must
# then equal the new version.
set -euo pipefail
build=${1:-build}
bin="$build/bin"
work="$build/sample-run"
rm -rf "$work"
mkdir -p "$work"

echo "== ZorvelW: diff of samples/old and samples/new"
"$bin/ZorvelW" --plain --yes -o samples/old -n samples/new -d "$work/samples.zv"
echo "Diff written to $work/samples.zv ($(wc -c < "$work/samples.zv") bytes)."

echo
echo "== KelpaW: applying it to a copy of samples/old"
cp -a samples/old "$work/target"
# --console: a script's run, also on a desktop (KelpaW would open its window there)
"$bin/KelpaW" --console -d "$work/samples.zv" -t "$work/target"

echo
if diff -r "$work/target" samples/new > /dev/null; then
  echo "The patched copy equals samples/new."
else
  echo "The patched copy differs from samples/new:" >&2
  diff -r "$work/target" samples/new >&2 || true
  exit 1
fi
