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

# stop_xvfb: ends the server start_xvfb started, if any.
stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}

# start_wine_session NAME: a work folder (set as `work`) holding a private
# Xvfb's files and a private 64-bit Wine prefix, which the caller then
# boots. When the script exits, the prefix's wineserver and the Xvfb (by
# process id) are ended and the folder is deleted.
start_wine_session() {
  local name="$1"
  work="$(mktemp -d "/tmp/quellon-$name-XXXXXX")"
  xvfb_pid=""
  trap end_wine_session EXIT
  start_xvfb "$work" "$name"
  export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all
  # No Mono or Gecko installers: nothing here needs them.
  export WINEDLLOVERRIDES="mscoree,mshtml="
}

end_wine_session() {
  WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
  stop_xvfb
  rm -rf "$work"
}
