#!/usr/bin/env bash
# Where the start-up goes: the program's own clock marks (QUELLON_STARTUP_MARKS)
# from just before its spawn to its first frame on a private Xvfb, and of
# `quellon /LOCK` on private buses with a mock logind (medians of RUNS runs,
# default 20); then dynamic loading (LD_DEBUG=statistics, DT_NEEDED), the X
# and D-Bus traffic (strace -f -T) and the memory of each mapping at the
# first frame, beside the bare Xlib program's.
#
#   bench/e2e/breakdown.sh                   build in ./build (Release) and run
#   BUILD_DIR=... RUNS=... bench/e2e/breakdown.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/scripts/xvfb.sh"
build_dir="${BUILD_DIR:-$root/build}"
runs="${RUNS:-20}"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELLON_BENCHMARKS=ON \
  >/dev/null
cmake --build "$build_dir" -j2 --target quellon e2e_bench

work="$(mktemp -d /tmp/quellon-breakdown-XXXXXX)"
xvfb_pid=""
cleanup() {
  /usr/bin/python3 "$root/tests/support/mock_logind.py" stop --dir "$work/bus" >/dev/null 2>&1 || true
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

# As run.sh: a private font-match cache, filled by a first start.
export XDG_CACHE_HOME="$work/cache"
start_xvfb "$work" breakdown.sh
eval "$(/usr/bin/python3 "$root/tests/support/mock_logind.py" start --session-bus --dir "$work/bus")"

echo "breakdown.sh: load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
# The first start fills the caches; it is not counted.
/usr/bin/python3 "$root/bench/e2e/breakdown.py" "$build_dir/app/quellon" \
  "$build_dir/bench/e2e/bare_xlib" 1 "$work" >/dev/null
/usr/bin/python3 "$root/bench/e2e/breakdown.py" "$build_dir/app/quellon" \
  "$build_dir/bench/e2e/bare_xlib" "$runs" "$work"
