#!/usr/bin/env bash
# The Windows program's benchmarks: the size of each Quellon.exe, and under
# Wine on a private Xvfb the time from start to the first painted frame
# against a bare Win32 window, RUNS times each (default 20, interleaved at
# random), with medians and the ratio.
#
#   bench/windows/run.sh            (BUILD_DIR=... for another Linux build tree)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/scripts/xvfb.sh"
build_dir="${BUILD_DIR:-$root/build}"
runs="${RUNS:-20}"

"$root/scripts/build-windows.sh" >/dev/null
cmake --build "$root/build-windows/x86_64" -j2 --target bare_win32 >/dev/null
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELLON_BENCHMARKS=ON \
  >/dev/null
cmake --build "$build_dir" -j2 --target wine_bench

echo "Sizes"
for arch in x86_64 i686; do
  exe="$root/build-windows/$arch/app/Quellon.exe"
  size=$(stat -c %s "$exe")
  awk -v name="$arch/Quellon.exe" -v size="$size" \
    'BEGIN { printf "  %-28s %9d bytes = %6.3f MiB   (goal: under 1 MiB)\n", name, size, size / 1048576 }'
done

start_wine_session wine-bench
# One prefix for every start.
wineboot --init >/dev/null 2>&1
# Kept running between the starts, as on a desktop where Wine runs already.
wineserver -k
wineserver -p

"$build_dir/bench/windows/wine_bench" \
  "$root/build-windows/x86_64/app/Quellon.exe" \
  "$root/build-windows/x86_64/bench/windows/bare_win32.exe" \
  --benchmark_repetitions="$runs" \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/results.json" --benchmark_out_format=json >/dev/null

/usr/bin/python3 - "$work/results.json" <<'PY'
import json
import sys

with open(sys.argv[1], encoding='utf-8') as f:
    results = json.load(f)['benchmarks']
medians = {e['run_name'].split('/iterations:')[0]: e['real_time']
           for e in results if e.get('aggregate_name') == 'median'}
if len(medians) != 2:
    sys.exit(f'run.sh: expected two medians, got {medians}')
print('\nFirst frame under Wine (medians)')
for name, value in medians.items():
    print(f'  {name:<28} {value:8.1f} ms')
ratio = medians['FirstFrame/Quellon.exe'] / medians['FirstFrame/bare_win32.exe']
print(f'  {"Quellon.exe / bare Win32":<28} {ratio:8.2f}x   (goal: at most 1.1x)')
PY
