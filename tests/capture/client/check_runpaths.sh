#!/usr/bin/env bash
# No program or library of the project, built or installed, carries an empty
# run-path entry: the loader reads one as the working directory, so a library
# planted where a program is started from would be loaded.
# Usage: check_runpaths.sh <build dir>
set -euo pipefail
build=$1
prefix=$(mktemp -d "${KZ_TEST_TMP:-/tmp}/runpaths.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

status=0 checked=0
check_tree() {
  while IFS= read -r -d '' file; do
    head -c 4 "$file" 2>/dev/null | grep -q $'\x7fELF' || continue
    checked=$((checked + 1))
    paths=$(readelf -d "$file" 2>/dev/null | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
    [ -z "$paths" ] && continue
    case ":$paths:" in
      *::*) echo "FAILED: empty run-path entry in $file: [$paths]"; status=1 ;;
    esac
  done < <(find "$1" -type f \( -perm -u+x -o -name '*.so*' \) -not -path '*/CMakeFiles/*' -print0)
}
check_tree "$build/bin"
check_tree "$prefix"
[ "$checked" -gt 0 ] || { echo "FAILED: no binaries found"; exit 1; }
echo "checked $checked binaries"
exit $status
