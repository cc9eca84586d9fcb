#!/usr/bin/env bash
# Installs a build as a user would get it, twice, and uses what was installed:
#   1. `cmake --install` into a staging folder (DESTDIR) under /usr/local;
#   2. the Debian package, made with CPack, installed into a scratch root with
#      its own dpkg database, then removed again.
# Each time the installed programs answer --help, make a plain and a
# self-extracting diff of two small folders and apply both, and the manual
# pages, bash completions and desktop files are checked.
#
#   scripts/check-install.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: check-install.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# The programs run as from a shell without a desktop, in English.
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C "$@"
}

dialogs=$(sed -n 's/^ZV_DIALOGS:BOOL=//p' "$build/CMakeCache.txt")

check_files() {
  local prefix=$1 file
  local expected=(bin/ZorvelW bin/KelpaW bin/KelpaW.sfx bin/TovinW share/mime/packages/zorvel.xml)
  for program in ZorvelW KelpaW TovinW; do
    expected+=("share/man/man1/$program.1" "share/man/ru/man1/$program.1"
               "share/bash-completion/completions/$program")
  done
  if [ "$dialogs" = ON ]; then
    expected+=(bin/KelpaWDialog bin/ZorvelWDialog bin/TovinWDialog share/applications/zorvelw.desktop share/applications/kelpaw.desktop
               share/applications/tovinw.desktop)
  fi
  for file in "${expected[@]}"; do
    [ -e "$prefix/$file" ] || fail "$prefix/$file is not installed"
  done
  # ZorvelW accepts the self-extracting module only as it was built
  cmp -s "$build/bin/KelpaW.sfx" "$prefix/bin/KelpaW.sfx" ||
    fail "the installed self-extracting module differs from the built one"
}

check_help_pages() {
  local prefix=$1 program page completion warnings candidates
  for program in ZorvelW KelpaW TovinW; do
    for page in "$prefix/share/man/man1/$program.1" "$prefix/share/man/ru/man1/$program.1"; do
      if command -v groff > /dev/null; then
        warnings=$(groff -k -Tutf8 -man -ww -z "$page" 2>&1) || true
        [ -z "$warnings" ] || fail "$page: groff warns: $warnings"
      fi
      grep -q "^$program \\\\- ." "$page" || fail "$page has no NAME line"
    done
    completion=$prefix/share/bash-completion/completions/$program
    # Every switch the completion offers is one the program's help names
    # ("--pl[ain]" names --plain).
    candidates=$(bash -c 'source "$1"; COMP_WORDS=("$2" -); COMP_CWORD=1
                          "$(complete -p "$2" | sed "s/.*-F \([^ ]*\) .*/\1/")"
                          printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$program") ||
      fail "$completion does not run"
    [ -n "$candidates" ] || fail "$completion offers no switch for -"
    for switch in $candidates; do
      run "$prefix/bin/$program" --help | tr -d '[]' | grep -q -- "$switch" ||
        fail "$completion offers $switch, which $program --help does not name"
    done
  done
  if [ "$dialogs" = ON ] && command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$prefix"/share/applications/*.desktop ||
      fail "a desktop entry does not validate"
  fi
  # Once the product has icons, every desktop entry finds its own.
  if [ "$dialogs" = ON ] && [ -n "$(find "$prefix/share" -path '*/icons/*' -o -path '*/pixmaps/*' 2> /dev/null)" ]; then
    for entry in "$prefix"/share/applications/*.desktop; do
      icon=$(sed -n 's/^Icon=//p' "$entry")
      [ -n "$(find "$prefix/share/icons" "$prefix/share/pixmaps" -name "$icon.*" 2> /dev/null)" ] ||
        fail "$entry names the icon $icon, which is not installed"
    done
  fi
}

# Two small version folders: a change, an addition, a deletion, a new folder,
# an executable file.
make_versions() {
  local root=$1
  mkdir -p "$root/old/docs" "$root/new/docs/api" "$root/new/bin"
  printf 'first version of a text\n%.0s' {1..200} > "$root/old/docs/readme.txt"
  { cat "$root/old/docs/readme.txt"; echo "one more line"; } > "$root/new/docs/readme.txt"
  echo "gone in the new version" > "$root/old/obsolete.cfg"
  echo "index" > "$root/new/docs/api/index.txt"
  printf '#!/bin/sh\necho tool\n' > "$root/new/bin/tool"
  chmod +x "$root/new/bin/tool"
}

check_round_trips() {
  local prefix=$1 root=$2 program
  for program in ZorvelW KelpaW TovinW; do
    run "$prefix/bin/$program" --help > /dev/null || fail "$program --help fails"
  done
  make_versions "$root"
  cp -a "$root/old" "$root/plain-target"
  cp -a "$root/old" "$root/sfx-target"
  # From another folder and through PATH, as a user would: ZorvelW must still
  # find the self-extracting module beside itself.
  (cd "$root" && PATH="$prefix/bin:$PATH" run ZorvelW --plain -y -o old -n new -d update.zv &&
     run "$prefix/bin/KelpaW" -d update.zv -t plain-target) > "$root/plain.log" 2>&1 ||
    fail "plain diff round trip: $(cat "$root/plain.log")"
  diff -r "$root/plain-target" "$root/new" > /dev/null || fail "the plain diff did not rebuild new"
  (cd "$root" && PATH="$prefix/bin:$PATH" run ZorvelW --sfx -y -o old -n new -d update &&
     run ./update.exe -t sfx-target) > "$root/sfx.log" 2>&1 ||
    fail "self-extracting round trip: $(cat "$root/sfx.log")"
  diff -r "$root/sfx-target" "$root/new" > /dev/null ||
    fail "the self-extracting diff did not rebuild new"
  [ -x "$root/sfx-target/bin/tool" ] || fail "the execute bit was lost"
}

echo "== cmake --install into a staging folder"
staging=$work/staging
DESTDIR=$staging cmake --install "$build" --prefix /usr/local > /dev/null
check_files "$staging/usr/local"
check_help_pages "$staging/usr/local"
check_round_trips "$staging/usr/local" "$work/staging-run"

echo "== the Debian package in a scratch root"
cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
deb=$(find "$work/package" -maxdepth 1 -name 'zorvel_*.deb' | head -n 1)
[ -n "$deb" ] || { echo "FAILED: cpack made no zorvel_*.deb" >&2; exit 1; }
[ "$(dpkg-deb -f "$deb" Package)" = zorvel ] || fail "the package is not named zorvel"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "the package's dependencies were not computed"
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg_root=(dpkg --root="$root" --force-not-root --force-depends --log=/dev/null)
"${dpkg_root[@]}" -i "$deb" > "$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log" >&2; exit 1; }
check_files "$root/usr"
check_help_pages "$root/usr"
check_round_trips "$root/usr" "$work/package-run"
"${dpkg_root[@]}" -r zorvel > "$work/dpkg.log" 2>&1 || fail "removing the package: $(cat "$work/dpkg.log")"
left=$(find "$root" -mindepth 1 -path "$root/var" -prune -o -print)
[ -z "$left" ] || fail "removing the package left: $left"

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "The installed tree and the package work."
