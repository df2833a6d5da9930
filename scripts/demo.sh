#!/usr/bin/env bash
# A safe look at Quellon working: builds it, runs it on a private X server
# (Xvfb) against a mock systemd-logind on private buses, writes a
# screenshot, clicks every button, prints the requests the mock received and
# closes the window. Nothing reaches this machine's own logind, screen
# locker or session manager, so nothing is locked, logged off or powered off.
#
#   scripts/demo.sh [SCREENSHOT.png]     (default: build/quellon-demo.png)
#   BUILD_DIR=... scripts/demo.sh        (another build tree)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/xvfb.sh"
build_dir="${BUILD_DIR:-$root/build}"
screenshot="${1:-$build_dir/quellon-demo.png}"
mock=("/usr/bin/python3" "$root/tests/support/mock_logind.py")

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" -j2 --target quellon quellon-screenshot

work="$(mktemp -d /tmp/quellon-demo-XXXXXX)"
xvfb_pid=""
quellon_pid=""
cleanup() {
  if [ -n "$quellon_pid" ] && kill -0 "$quellon_pid" 2>/dev/null; then
    kill "$quellon_pid" 2>/dev/null || true
    wait "$quellon_pid" 2>/dev/null || true
  fi
  "${mock[@]}" stop --dir "$work/bus" >/dev/null 2>&1 || true
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work" demo

# Private system and session buses, with the mock logind on the system bus
# and nothing on the session bus: every request goes to the mock. The
# exports point this script's children at them.
eval "$("${mock[@]}" start --session-bus --dir "$work/bus")"
echo "Xvfb on $DISPLAY; a mock logind on a private system bus in $work/bus"

xdotool mousemove 0 0
"$build_dir/app/quellon" 2>"$work/quellon.log" &
quellon_pid=$!
window="$(timeout 20 xdotool search --sync --onlyvisible --pid "$quellon_pid" | head -n1)" || true
if [ -z "$window" ]; then
  echo "demo: quellon showed no window:" >&2
  cat "$work/quellon.log" >&2
  exit 1
fi
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "quellon (process $quellon_pid) shows its ${WIDTH} x ${HEIGHT} window at $X,$Y"

# Let the first frame settle, then save it.
sleep 0.5
"$build_dir/tests/e2e/quellon-screenshot" --pid "$quellon_pid" "$screenshot"
echo "Screenshot of the window: $screenshot"

# The buttons' centres in the window: 36 pixels wide, 4 pixels inside the
# button panel, which starts below the 23-pixel caption bar.
buttons=("Lock Console:23" "Logoff User:59" "Restart Computer:95" "Standby:131"
  "Hibernate:167" "Power Off:202")
for button in "${buttons[@]}"; do
  name="${button%%:*}"
  x="${button##*:}"
  echo "Clicking \"$name\""
  xdotool mousemove --sync --window "$window" "$x" 46 click 1
  sleep 0.3
done

# Lock and log off first ask logind for the caller's session: eight calls.
calls=""
for _ in $(seq 100); do
  calls="$("${mock[@]}" calls --dir "$work/bus")"
  if [ "$(printf '%s\n' "$calls" | grep -c .)" -ge 8 ]; then break; fi
  sleep 0.1
done
echo "Requests the mock logind received, in order:"
printf '%s\n' "$calls" | sed 's/^/  /'

echo "Clicking the close button"
xdotool mousemove --sync --window "$window" 215 13 click 1
status=0
for _ in $(seq 100); do
  if ! kill -0 "$quellon_pid" 2>/dev/null; then break; fi
  sleep 0.1
done
if kill -0 "$quellon_pid" 2>/dev/null; then
  echo "demo: quellon is still running after its close button was clicked" >&2
  exit 1
fi
wait "$quellon_pid" || status=$?
quellon_pid=""
echo "quellon ended with exit code $status"
