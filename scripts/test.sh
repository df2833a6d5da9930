#!/usr/bin/env bash
# Installs what the tests need, then builds and runs every test twice: once
# plainly and once under AddressSanitizer and UndefinedBehaviorSanitizer;
# fuzzes every reader of outside bytes for a bounded time; then builds the
# Windows programs and runs their tests under Wine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

echo "== plain build"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=Release
ctest --test-dir "$root/build" --output-on-failure -j2 -LE windows

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
"$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUELLON_SANITIZE=ON -DQUELLON_BENCHMARKS=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions="$root/tests/lsan.supp" \
  ctest --test-dir "$root/build-asan" --output-on-failure -j2

echo "== fuzz targets (clang, libFuzzer, ASan+UBSan): 8 targets, 30 s each"
# Bounded: the clang build, then each target's seeds once and 30 s of
# fuzzing (about 5 minutes in all after the build).
"$root/scripts/fuzz.sh" 30

echo "== Windows builds (mingw-w64); their tests under Wine"
"$root/scripts/build-windows.sh" --all x86_64
"$root/scripts/build-windows.sh" i686
ctest --test-dir "$root/build-windows/x86_64" --output-on-failure -j2
# This machine runs no 32-bit programs: the 32-bit file is only checked.
ctest --test-dir "$root/build-windows/i686" --output-on-failure -R imports
# Quellon.exe itself under Wine, driven from the Linux build.
ctest --test-dir "$root/build" --output-on-failure -L windows
