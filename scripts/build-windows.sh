#!/usr/bin/env bash
# Builds the Windows program with Debian's mingw-w64 cross compilers, for
# 64-bit and 32-bit Windows:
#   build-windows/x86_64/app/Quellon.exe
#   build-windows/i686/app/Quellon.exe
# Each is one static file that needs only the system's own DLLs.
#
#   scripts/build-windows.sh [--all] [ARCH...] [-- CMAKE OPTIONS...]
# ARCH is x86_64 or i686 (default: both). --all builds the tests and the
# benchmark programs too, not only Quellon.exe.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

targets=(--target quellon)
arches=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case "$1" in
    --all) targets=() ;;
    x86_64 | i686) arches+=("$1") ;;
    *)
      echo "build-windows: unknown argument '$1' (--all, x86_64, i686, -- CMAKE OPTIONS)" >&2
      exit 2
      ;;
  esac
  shift
done
[ "${1:-}" = "--" ] && shift
[ ${#arches[@]} -eq 0 ] && arches=(x86_64 i686)

for arch in "${arches[@]}"; do
  build_dir="$root/build-windows/$arch"
  echo "== Windows $arch"
  # Built for size: a small utility whose start-up waits on the system, not
  # on its own code (bench/windows/run.sh measures both).
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" "$@" >/dev/null
  cmake --build "$build_dir" -j2 ${targets[@]+"${targets[@]}"}
  echo "$build_dir/app/Quellon.exe"
done
