#!/usr/bin/env bash
# Installs the Debian packages a job needs and that are missing, with apt-get.
#
#   scripts/install-deps.sh [--build | --test | --ci | --fuzz | --bench | --all]
#   scripts/install-deps.sh PACKAGE...
#
#   --build  what building the three programs needs (`make run`); the default
#   --test   also what building and running the tests needs (`make test`)
#   --fuzz   the build needs and clang with its sanitizer runtime (`make fuzz`)
#   --bench  the build needs and Google Benchmark, zlib, rhash (`make bench`)
#   --ci     everything .ci/run uses: the tests, the fuzz targets, the format check
#   --all    everything above
#
# Runs apt-get directly as root, through sudo otherwise; says what to do when
# neither is possible.
set -euo pipefail

build_packages=(cmake ninja-build g++ make python3 qt6-base-dev qt6-translations-l10n musl-tools)
test_packages=(libgtest-dev libgmock-dev dpkg-dev groff-base desktop-file-utils fonts-dejavu-core)
fuzz_packages=(clang @clang-runtime)
bench_packages=(libbenchmark-dev zlib1g-dev rhash bsdiff)
format_packages=(clang-format)

usage() {
  sed -n '2,15s/^# \{0,1\}//p' "$0"
}

wanted=()
case "${1:-}" in
  "" | --build) wanted=("${build_packages[@]}") ;;
  --test) wanted=("${build_packages[@]}" "${test_packages[@]}") ;;
  --fuzz) wanted=("${build_packages[@]}" "${fuzz_packages[@]}") ;;
  --bench) wanted=("${build_packages[@]}" "${bench_packages[@]}") ;;
  --ci) wanted=("${build_packages[@]}" "${test_packages[@]}" "${fuzz_packages[@]}"
                "${format_packages[@]}") ;;
  --all) wanted=("${build_packages[@]}" "${test_packages[@]}" "${fuzz_packages[@]}"
                 "${format_packages[@]}" "${bench_packages[@]}") ;;
  -h | --help) usage; exit 0 ;;
  -*) echo "install-deps.sh: unknown option $1" >&2; usage >&2; exit 64 ;;
  *) wanted=("$@") ;;
esac

if ! command -v apt-get > /dev/null || ! command -v dpkg-query > /dev/null; then
  echo "install-deps.sh: this is not a Debian-like system (no apt-get)." >&2
  echo "Install these packages or their equivalents by hand: ${wanted[*]}" >&2
  exit 1
fi

# How apt-get is run: directly as root, through sudo for a user who may use it.
apt=()
no_root_reason=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo > /dev/null; then
    no_root_reason="this user is not root and sudo is not installed"
  elif sudo -n true 2> /dev/null; then
    apt=(sudo -n)
  elif [ -t 0 ]; then
    apt=(sudo)
  else
    no_root_reason="sudo needs a password and there is no terminal to ask for it"
  fi
fi
export DEBIAN_FRONTEND=noninteractive
# Another apt run (an unattended upgrade, a second engineer) holds the lock for
# a while; wait for it instead of failing at once.
apt_options=(-o DPkg::Lock::Timeout=600 -o Acquire::Retries=3)

run_apt() {
  if [ -n "$no_root_reason" ]; then
    echo "install-deps.sh: cannot install ${missing[*]:-packages}: $no_root_reason." >&2
    echo "Run as root:  apt-get update && apt-get install ${missing[*]:-${wanted[*]}}" >&2
    echo "then run this command again." >&2
    exit 1
  fi
  "${apt[@]}" apt-get "${apt_options[@]}" "$@"
}

installed() {
  dpkg-query -W -f='${Status}' "$1" 2> /dev/null | grep 'install ok installed' > /dev/null
}

has_candidate() {
  # grep reads to the end: an early exit would fail the pipe under pipefail
  apt-cache policy "$1" 2> /dev/null | grep 'Candidate: [^(]' > /dev/null
}

lists_updated=false
update_lists_once() {
  $lists_updated && return 0
  run_apt update -qq
  lists_updated=true
}

# The sanitizer and libFuzzer runtime of the default clang: its package is
# named after clang's major version on newer releases and is part of clang's
# common package on older ones, so the package manager is asked which it is.
clang_runtime_package() {
  local clang_package version
  clang_package=$(apt-cache depends clang 2> /dev/null |
                    sed -n 's/^ *Depends: \(clang-[0-9][0-9]*\)$/\1/p' | head -n 1)
  version=${clang_package#clang-}
  for candidate in "libclang-rt-$version-dev" libclang-rt-dev; do
    [ -n "$version" ] && has_candidate "$candidate" && { echo "$candidate"; return 0; }
  done
  return 0
}

clang_runtime=""
if [[ " ${wanted[*]} " == *" @clang-runtime "* ]]; then
  clang_runtime=$(clang_runtime_package)
  if [ -z "$clang_runtime" ]; then
    update_lists_once
    clang_runtime=$(clang_runtime_package)
  fi
fi

missing=()
for package in "${wanted[@]}"; do
  [ "$package" = @clang-runtime ] && package=$clang_runtime
  [ -z "$package" ] && continue  # the runtime comes with clang itself here
  installed "$package" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

update_lists_once
echo "Installing: ${missing[*]}"
unknown=()
for package in "${missing[@]}"; do
  has_candidate "$package" || unknown+=("$package")
done
if [ ${#unknown[@]} -gt 0 ]; then
  echo "install-deps.sh: this release has no package named: ${unknown[*]}" >&2
  exit 1
fi
run_apt install -y -qq --no-install-recommends "${missing[@]}"
