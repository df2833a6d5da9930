# Sourced by scripts that need a private X server.
#
# start_xvfb WORK_DIR NAME: starts Xvfb on a free display (it writes the
# display's number once it accepts clients), sets xvfb_pid and exports
# DISPLAY. -noreset keeps the server as it is between clients; otherwise it
# would start afresh, the pointer back in the middle, each time its last
# client leaves. On failure it prints the server's log and exits.
start_xvfb() {
  local work="$1" name="$2"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
    3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 200); do
    if grep -q . "$work/display" 2>/dev/null; then break; fi
    sleep 0.05
  done
  if ! grep -q . "$work/display" 2>/dev/null; then
    echo "$name: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$(head -n1 "$work/display")"
}
