#!/usr/bin/env bash
# Writes app/startup-order.txt: the program's functions in the order a start
# on X11 runs them, for the linker to gather at the front of its code
# (cmake/StartupOrder.cmake). Run it again when the start-up's code changes
# much; an order grown stale costs resident memory, nothing else.
#
#   bench/e2e/startup-order.sh            build in ./build (Release) and run
#   BUILD_DIR=... bench/e2e/startup-order.sh
#
# The program runs once under callgrind on a private Xvfb: what ran until
# its first frame was presented comes first, what ran in the second after
# it next. Needs valgrind (scripts/install-deps.sh bench).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/scripts/xvfb.sh"
build_dir="${BUILD_DIR:-$root/build}"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" -j2 --target quellon
program="$(realpath "$build_dir/app/quellon")"

work="$(mktemp -d /tmp/quellon-order-XXXXXX)"
xvfb_pid=""
program_pid=""
cleanup() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_CACHE_HOME="$work/cache"
start_xvfb "$work" startup-order.sh

# Runs the program (with any tool in front of it) until its first frame is
# out, then `linger` seconds more, and ends it.
run_to_first_frame() {
  local linger="$1"
  shift
  rm -f "$work/marks"
  QUELLON_STARTUP_MARKS="$work/marks" "$@" >/dev/null 2>"$work/run.log" &
  program_pid=$!
  for _ in $(seq 600); do
    if grep -q '^image_put ' "$work/marks" 2>/dev/null; then break; fi
    sleep 0.05
  done
  if ! grep -q '^image_put ' "$work/marks" 2>/dev/null; then
    echo "startup-order.sh: no first frame within 30 s:" >&2
    cat "$work/run.log" >&2
    exit 1
  fi
  sleep "$linger"
  kill -TERM "$program_pid"
  wait "$program_pid" || true
  program_pid=""
}

# The first start fills the font caches, which later starts read.
run_to_first_frame 0.2 "$program"
run_to_first_frame 1 valgrind --tool=callgrind --demangle=no \
  --dump-after='*X11Backend7Present*' --callgrind-out-file="$work/callgrind.out" "$program"
# callgrind.out.1 ends with the first frame's Present; the final dump,
# callgrind.out, holds what ran after the last numbered one.
later=$(ls "$work"/callgrind.out.* | sort -t. -k3 -n | tail -n +2)
/usr/bin/python3 "$root/bench/e2e/startup_order.py" "$program" "$root/app/startup-order.txt" \
  "$work/callgrind.out.1" $later "$work/callgrind.out"
