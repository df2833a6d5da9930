#!/usr/bin/env bash
# Builds the Windows program with Debian's mingw-w64 cross compilers, for
# 64-bit and 32-bit Windows:
#   build-windows/x86_64/app/Quellon.exe
#   build-windows/i686/app/Quellon.exe
# Each is one static file that needs only the system's own DLLs.
#
#   scripts/build-windows.sh [ARCH...] [-- CMAKE OPTIONS...]   (default: x86_64 i686)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

arches=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  arches+=("$1")
  shift
done
[ "${1:-}" = "--" ] && shift
[ ${#arches[@]} -eq 0 ] && arches=(x86_64 i686)

for arch in "${arches[@]}"; do
  toolchain="$root/cmake/mingw-$arch.cmake"
  if [ ! -f "$toolchain" ]; then
    echo "build-windows: no toolchain for '$arch' (x86_64 or i686)" >&2
    exit 2
  fi
  echo "== Windows $arch"
  "$root/scripts/build.sh" "$root/build-windows/$arch" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" "$@"
  echo "$root/build-windows/$arch/app/Quellon.exe"
done
