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
#   bench/e2e/run.sh --benchmark_filter=wayland
#                                    only some measurements (e2e_bench's options)
#   QUELLON_BENCH_WAYLAND_STAND_IN=1 bench/e2e/run.sh
#                                    the bare Wayland client in the program's
#                                    place on Wayland (proves that part)
#   QUELLON_BENCH_WAYLAND_REFRESH=60 bench/e2e/run.sh
#                                    sway's output at another refresh rate (Hz)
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
sway_pid=""
cleanup() {
  if [ -n "$sway_pid" ]; then
    kill "$sway_pid" 2>/dev/null || true
    wait "$sway_pid" 2>/dev/null || true
  fi
  /usr/bin/python3 "$root/tests/support/mock_logind.py" stop --dir "$work/bus" >/dev/null 2>&1 || true
  /usr/bin/python3 "$root/tests/support/mock_logind.py" stop --dir "$work/a11y" >/dev/null 2>&1 || true
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

# The programs' caches (quellon's font matches) go here, never into the
# user's; the first start fills it, as a user's first start does.
export XDG_CACHE_HOME="$work/cache"
# The font-match cache holds the program's file name (fontconfig matches by
# it): a baseline by another name would make every start of either build
# find the other's cache and start cold. A copy under the same name shares
# the cache as two builds of one program do.
if [ -n "${QUELLON_BENCH_BASELINE:-}" ]; then
  mkdir -p "$work/baseline"
  cp "$QUELLON_BENCH_BASELINE" "$work/baseline/quellon"
  export QUELLON_BENCH_BASELINE="$work/baseline/quellon"
fi

start_xvfb "$work" run.sh

# A headless sway for the Wayland figures: one 1024 x 768 output at scale
# 1, as the Wayland tests' own. It refuses to run as root, so it runs as
# "nobody" in a runtime folder of that user's. A headless output repaints
# on its mode's timer, so a first frame is seen at the repaint after the
# client's commit: at 60 Hz that hides the clients behind the grid (the
# bare client's median was 16.2 ms, one period), at a 1000 Hz custom mode
# frames do come faster (3.1 ms, 20 runs each), so 1000 Hz is the default
# and the ratio compares the clients rather than the refresh period.
start_sway() {
  if ! command -v sway >/dev/null; then
    echo "run.sh: no sway (scripts/install-deps.sh): the Wayland figures are left out"
    return 0
  fi
  local dir="$work/sway"
  mkdir -p "$dir/run"
  chmod o+x "$work" "$dir"
  chown nobody:nogroup "$dir/run"
  chmod 700 "$dir/run"
  printf '%s\n' 'xwayland disable' \
    "output HEADLESS-1 mode --custom 1024x768@${QUELLON_BENCH_WAYLAND_REFRESH:-1000}Hz position 0 0 scale 1" \
    'output * background #000000 solid_color' 'default_border none' >"$dir/config"
  chmod 644 "$dir/config"
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -u DISPLAY -u WAYLAND_DISPLAY -u SWAYSOCK XDG_RUNTIME_DIR="$dir/run" HOME="$dir" \
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$dir/config" 2>"$dir/stderr" &
  sway_pid=$!
  local ipc=""
  for _ in $(seq 200); do
    ipc="$(ls "$dir/run"/sway-ipc.* 2>/dev/null | head -n 1 || true)"
    if [ -n "$ipc" ] && [ -S "$dir/run/wayland-1" ] &&
      swaymsg -s "$ipc" -t get_outputs >/dev/null 2>&1; then
      export QUELLON_BENCH_WAYLAND_RUNTIME_DIR="$dir/run"
      export QUELLON_BENCH_WAYLAND_DISPLAY=wayland-1
      echo "run.sh: headless sway, output $(swaymsg -s "$ipc" -t get_outputs -r |
        /usr/bin/python3 -c 'import json,sys; m=json.load(sys.stdin)[0]["current_mode"];
print("%dx%d at %g Hz" % (m["width"], m["height"], m["refresh"] / 1000))')"
      return 0
    fi
    kill -0 "$sway_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "run.sh: sway did not start: the Wayland figures are left out ($(tail -n 3 "$dir/stderr"))"
  return 0
}

# The system bus with logind, and a session bus as a desktop has one.
eval "$(/usr/bin/python3 "$root/tests/support/mock_logind.py" start --session-bus --dir "$work/bus")"
# A second desktop's session bus, with at-spi2's accessibility bus on it (as
# where assistive technology is on): the program is measured there too.
export QUELLON_BENCH_A11Y_SESSION_BUS="$(
  /usr/bin/python3 "$root/tests/support/mock_logind.py" start --session-bus --accessibility \
    --without-logind --dir "$work/a11y" |
    sed -n "s/^export DBUS_SESSION_BUS_ADDRESS='\(.*\)'$/\1/p")"

# e2e_bench RESULTS.json [options]
e2e_bench() {
  local out="$1"
  shift
  "$build_dir/bench/e2e/e2e_bench" \
    --benchmark_repetitions="$runs" \
    --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$out" --benchmark_out_format=json "$@"
}
e2e_bench "$work/results.json" "$@"

# Wayland after X11, in a run of its own: even idle, a headless sway takes
# a few per cent of a core for its repaint timer, which the X11 figures
# must not share.
start_sway
if [ -n "${QUELLON_BENCH_WAYLAND_DISPLAY:-}" ]; then
  e2e_bench "$work/wayland.json" --benchmark_filter=_wayland "$@"
fi

/usr/bin/python3 - "$work/results.json" "$work/wayland.json" <<'EOF'
import json
import os
import sys

results = []
for path in sys.argv[1:]:
    if os.path.exists(path) and os.path.getsize(path) > 0:
        with open(path, encoding='utf-8') as f:
            results += json.load(f)['benchmarks']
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
    print(f'  {name:<28} {entry["real_time"]:8.2f} ms   peak RSS {rss:6.2f} MiB')

print('\nRatios')
quellon = ms('FirstFrame/quellon')
floor = ms('FirstFrame/bare_xlib')
gtk = ms('FirstFrame/gtk_window')
if quellon and floor:
    line('first frame: quellon / bare Xlib', f'{quellon / floor:5.2f}x', 'at most 1.5x')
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
    line('/LOCK: quellon / busctl', f'{lock / busctl:5.2f}x', 'at most 1.1x')
wayland = ms('FirstFrame/quellon_wayland')
bare_wayland = ms('FirstFrame/bare_wayland')
if wayland and bare_wayland:
    line('Wayland first frame: quellon / bare wl_shm', f'{wayland / bare_wayland:5.2f}x',
         'at most 1.5x')
    rss_ratio = (medians['FirstFrame/quellon_wayland'].get('peak_rss_KiB', 0) /
                 max(1, medians['FirstFrame/bare_wayland'].get('peak_rss_KiB', 0)))
    line('Wayland peak RSS: quellon / bare wl_shm', f'{rss_ratio:5.2f}x', 'at most 1.1x')
elif bare_wayland:
    print('  Wayland: no figures of the program (see e2e_bench\'s line above); the bare client\'s only')
def rss(name):
    return medians[name].get('peak_rss_KiB', 0) / 1024 if name in medians else None

if rss('FirstFrame/quellon') and rss('FirstFrame/bare_xlib'):
    line('peak RSS: quellon / bare Xlib',
         f'{rss("FirstFrame/quellon") / rss("FirstFrame/bare_xlib"):5.2f}x', 'at most 1.1x')
for name in ('FirstFrame/quellon', 'Lock/quellon'):
    if rss(name):
        line(f'peak RSS, {name}', f'{rss(name):5.2f} MiB', 'under 8 MiB')
EOF
