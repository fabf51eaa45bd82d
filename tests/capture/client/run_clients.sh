#!/usr/bin/env bash
# Installs Tarnwick into a fresh prefix, builds the C clients and a C++ client
# with the old string ABI there against the installed header and library alone,
# runs them, and checks what the library exports.
# Usage: run_clients.sh <build dir> <C compiler> <C++ compiler> [extra C flags...]
set -euo pipefail
build=$1 cc=$2 cxx=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(mktemp -d "${KZ_TEST_TMP:-/tmp}/tarnwick-client.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" --component tarnwick >/dev/null
lib="$prefix/lib/libTarnwick.so.2"
[ -f "$prefix/include/Tarnwick.h" ] || { echo "FAILED: no installed header"; exit 1; }

# Only the C entry points of the header are exported.
unexpected=$(nm -D --defined-only "$lib" | awk '{print $3}' | sed 's/@.*//' |
  grep -Ev '^(AudioRecord2_|Twk|Dll(GetClassObject|CanUnloadNow|RegisterServer|UnregisterServer)$|LIBID_TarnwickLib$|CLSID_AudioRecord2$|IID_|DIID__IAudioRecord2Events$|TARNWICK_2\.0$)' || true)
if [ -n "$unexpected" ]; then
  echo "FAILED: exported beyond the public interface:"; echo "$unexpected" | head -20; exit 1
fi
if readelf -d "$lib" | grep -q 'FLAGS_1.*NODELETE'; then
  echo "FAILED: the library is marked never to unload"; exit 1
fi

# The header alone, strict C99 and C++ both.
"$cc" "$@" -std=c99 -Wall -Wextra -Werror -pedantic -I"$prefix/include" -c -x c "$prefix/include/Tarnwick.h" \
  -o "$prefix/header.o"
"$cxx" -std=c++17 -Wall -Wextra -Werror -I"$prefix/include" -fsyntax-only -x c++ "$prefix/include/Tarnwick.h"
# A C++ client whose std::string or std::vector is not the library's (the old
# string ABI, libstdc++'s debug mode) is stopped at build time, not at run
# time, and told how to take the C functions alone.
for macro in _GLIBCXX_USE_CXX11_ABI=0 _GLIBCXX_DEBUG; do
  if "$cxx" -std=c++17 -D"$macro" -I"$prefix/include" -fsyntax-only -x c++ \
    "$prefix/include/Tarnwick.h" 2>"$prefix/abi.txt"; then
    echo "FAILED: the header builds with -D$macro"; exit 1
  fi
  grep -q "${macro%%=*}.*TARNWICK_C_ONLY" "$prefix/abi.txt" ||
    { echo "FAILED: no word on -D$macro and the way out:"; cat "$prefix/abi.txt"; exit 1; }
done
# <scsi/scsi.h> defines BUSY as a macro: the header builds after it, in C and C++.
printf '#include <scsi/scsi.h>\n#include <Tarnwick.h>\n' |
  "$cc" -std=c99 -Wall -Wextra -Werror -I"$prefix/include" -fsyntax-only -x c -
"$cxx" -std=c++17 -Wall -Wextra -Werror -I"$prefix/include" -fsyntax-only "$here/scsi_first_client.cpp"
# Its helper macro stays inside.
printf '#include <Tarnwick.h>\n#ifdef TWK_TYPELIB_NAMES\n#error TWK_TYPELIB_NAMES left defined\n#endif\n' |
  "$cc" -std=c99 -I"$prefix/include" -fsyntax-only -x c -

"$cc" "$@" -std=c99 -Wall -Wextra -Werror -I"$prefix/include" "$here/linked_client.c" \
  -L"$prefix/lib" -Wl,-rpath,"$prefix/lib" -lTarnwick -lpthread -o "$prefix/linked_client"
"$cc" "$@" -std=c99 -Wall -Wextra -Werror -I"$prefix/include" "$here/dlopen_client.c" -ldl \
  -o "$prefix/dlopen_client"
"$cxx" "$@" -std=c++17 -D_GLIBCXX_USE_CXX11_ABI=0 -Wall -Wextra -Werror -I"$prefix/include" \
  "$here/old_abi_client.cpp" -L"$prefix/lib" -Wl,-rpath,"$prefix/lib" -lTarnwick -o "$prefix/old_abi_client"

status=0
# A client's stderr is its own: the library prints nothing there.
"$prefix/linked_client" 2>"$prefix/stderr" || status=1
if [ -s "$prefix/stderr" ]; then
  echo "FAILED: the library wrote to stderr:"; head -20 "$prefix/stderr"; status=1
fi
"$prefix/dlopen_client" "$lib" || status=1
"$prefix/old_abi_client" || status=1
exit $status
