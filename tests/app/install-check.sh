#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a desktop needs of it:
# the programs and their libraries, the resources, and the desktop entries,
# metainfo and icons, which must pass their validators.
#   install-check.sh <build folder>
set -euo pipefail
build=$1
prefix=$(mktemp -d "${KZ_TEST_TMP:-/tmp}/install.XXXXXX")
mkdir -p "$prefix"
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install-check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log" >&2; fail "cmake --install failed"; }
rm -f "$prefix.log"

for program in Wrenfield Orvane station-peer; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program missing"
  # The programs find the shared libraries they link in ../lib.
  if ldd "$prefix/bin/$program" | grep -q 'not found'; then
    ldd "$prefix/bin/$program" >&2
    fail "bin/$program misses a library"
  fi
done
for lib in libBrenlow.so libTarnwick.so; do
  [ -f "$prefix/lib/$lib" ] || fail "lib/$lib missing"
done
[ -f "$prefix/include/Tarnwick.h" ] || fail "include/Tarnwick.h missing"
[ -f "$prefix/share/kestrane/Languages/lang-44-English.txt" ] || fail "the language file is missing"
[ ! -e "$prefix/share/kestrane/desktop" ] || fail "the desktop sources went into share/kestrane"

for app in Wrenfield Orvane; do
  id=org.kestrane.$app
  desktop=$prefix/share/applications/$id.desktop
  metainfo=$prefix/share/metainfo/$id.metainfo.xml
  [ -f "$desktop" ] || fail "$id.desktop missing"
  desktop-file-validate "$desktop" || fail "$id.desktop does not validate"
  [ -f "$metainfo" ] || fail "$id.metainfo.xml missing"
  appstreamcli validate --no-net "$metainfo" || fail "$id.metainfo.xml does not validate"
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [ -x "$prefix/bin/$exec_name" ] || fail "$id.desktop runs $exec_name, which is not installed"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$icon.svg missing"
  for size in 48 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png
    [ -f "$png" ] || fail "${size}x${size}/$icon.png missing"
    [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] || fail "$png is not ${size}x${size}"
  done
done
echo "install-check: installed and validated in a fresh prefix"
