#!/usr/bin/env bash
# Builds the packages a user installs, into DIR (default: packages/):
#   quellon_<version>_amd64.deb               the Debian package (CPack)
#   Quellon-<version>-x64.msi                 the Windows installer (wixl)
#   Quellon-<version>-portable-x64.zip        Quellon.exe, a read-me, the licence
# from a release build of the program without its tests (build-package/) and
# the 64-bit Windows build (build-windows/x86_64/).
#
#   scripts/package.sh [DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-$root/packages}")"
"$root/scripts/install-deps.sh"
mkdir -p "$out"

echo "== the Debian package"
build="$root/build-package"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELLON_TESTS=OFF \
  -DQUELLON_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j2
rm -rf "$build/cpack"
cpack --config "$build/CPackConfig.cmake" -B "$build/cpack" >/dev/null
cp "$build"/cpack/quellon_*.deb "$out/"
version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"

echo "== the Windows installer and the portable zip"
"$root/scripts/build-windows.sh" x86_64
cmake --build "$root/build-windows/x86_64" -j2 --target installer portable
windows="$root/build-windows/x86_64"
cp "$windows/Quellon-$version-x64.msi" "$windows/Quellon-$version-portable-x64.zip" "$out/"

ls -l "$out"
