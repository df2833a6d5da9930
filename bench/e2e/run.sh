#!/usr/bin/env bash
# Start-up benchmarks, side by side in one run: builds what they need, starts
# a private Xvfb and private buses with a mock logind, runs each measurement
# RUNS times (default 20, interleaved at random) and prints the medians, the
# ratios and the goals.
#
#   bench/e2e/run.sh                 build in ./build (Release) and run
#   BUILD_DIR=... RUNS=... bench/e2e/run.sh
#   QUELLON_BENCH_BASELINE=/path/to/an/older/quellon bench/e2e/run.sh
#                                    also measure that build, interleaved
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/scripts/xvfb.sh"
build_dir="${BUILD_DIR:-$root/build}"
runs="${RUNS:-20}"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELLON_BENCHMARKS=ON \
  >/dev/null
cmake --build "$build_dir" -j2 --target e2e_bench

work="$(mktemp -d /tmp/quellon-bench-XXXXXX)"
xvfb_pid=""
cleanup() {
  /usr/bin/python3 "$root/tests/support/mock_logind.py" stop --dir "$work/bus" >/dev/null 2>&1 || true
  /usr/bin/python3 "$root/tests/support/mock_logind.py" stop --dir "$work/a11y" >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The programs' caches (quellon's font matches) go here, never into the
# user's; the first start fills it, as a user's first start does.
export XDG_CACHE_HOME="$work/cache"

start_xvfb "$work" run.sh

# The system bus with logind, and a session bus as a desktop has one.
eval "$(/usr/bin/python3 "$root/tests/support/mock_logind.py" start --session-bus --dir "$work/bus")"
# A second desktop's session bus, with at-spi2's accessibility bus on it (as
# where assistive technology is on): the program is measured there too.
export QUELLON_BENCH_A11Y_SESSION_BUS="$(
  /usr/bin/python3 "$root/tests/support/mock_logind.py" start --session-bus --accessibility \
    --without-logind --dir "$work/a11y" |
    sed -n "s/^export DBUS_SESSION_BUS_ADDRESS='\(.*\)'$/\1/p")"

"$build_dir/bench/e2e/e2e_bench" \
  --benchmark_repetitions="$runs" \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/results.json" --benchmark_out_format=json

/usr/bin/python3 - "$work/results.json" <<'EOF'
import json
import sys

with open(sys.argv[1], encoding='utf-8') as f:
    results = json.load(f)['benchmarks']
medians = {}
for entry in results:
    if entry.get('aggregate_name') == 'median':
        # "FirstFrame/quellon/iterations:1/manual_time" → "FirstFrame/quellon"
        medians[entry['run_name'].split('/iterations:')[0]] = entry
if not medians:
    sys.exit('run.sh: no medians in the results')

def ms(name):
    return medians[name]['real_time'] if name in medians else None

def line(label, value, goal=None):
    text = f'  {label:<44} {value}'
    if goal:
        text += f'   (goal: {goal})'
    print(text)

print('\nMedians')
for name, entry in medians.items():
    rss = entry.get('peak_rss_KiB', 0) / 1024
    print(f'  {name:<24} {entry["real_time"]:8.2f} ms   peak RSS {rss:6.2f} MiB')

print('\nRatios')
quellon = ms('FirstFrame/quellon')
floor = ms('FirstFrame/bare_xlib')
gtk = ms('FirstFrame/gtk_window')
if quellon and floor:
    line('first frame: quellon / bare Xlib', f'{quellon / floor:5.2f}x', 'at most 2x')
if gtk and floor:
    line('first frame: GTK 3 / bare Xlib', f'{gtk / floor:5.2f}x', 'GTK peers take 15x to 20x')
if quellon and gtk:
    line('first frame: quellon / GTK 3', f'{quellon / gtk:5.2f}x')
a11y = ms('FirstFrame/quellon_a11y')
if quellon and a11y:
    line('first frame: with / without accessibility bus', f'{a11y / quellon:5.2f}x',
         'within 5 %')
lock_a11y = ms('Lock/quellon_a11y')
if ms('Lock/quellon') and lock_a11y:
    line('/LOCK: with / without accessibility bus', f'{lock_a11y / ms("Lock/quellon"):5.2f}x',
         'within 5 %')
for kind in ('FirstFrame', 'Lock'):
    baseline = ms(f'{kind}/quellon_baseline')
    if baseline and ms(f'{kind}/quellon'):
        line(f'{kind}: quellon / baseline build', f'{ms(f"{kind}/quellon") / baseline:5.2f}x',
             'within 5 %')
lock = ms('Lock/quellon')
busctl = ms('Lock/busctl')
if lock and busctl:
    line('/LOCK: quellon / busctl', f'{lock / busctl:5.2f}x', 'at most 1.5x')
for name in ('FirstFrame/quellon', 'Lock/quellon'):
    if name in medians:
        rss = medians[name].get('peak_rss_KiB', 0) / 1024
        line(f'peak RSS, {name}', f'{rss:5.2f} MiB', 'under 8 MiB')
EOF
