#!/usr/bin/env bash
# run-under-wine.sh PROGRAM.exe [ARGUMENTS...]
# Runs a Windows program under Wine with a prefix of its own, on an Xvfb of
# its own, and exits with the program's exit code. QUELLON_WINE_DPI, when
# set, is the desktop's scale in pixels per inch (96 is 100 %); the program
# sees the variable too. Everything started here
# is ended by its process id (the wineserver through its prefix) and the
# prefix is deleted.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/scripts/xvfb.sh"
program="$1"
shift

start_wine_session wine
wineboot --init >"$work/wineboot.log" 2>&1 || {
  echo "run-under-wine: wineboot failed:" >&2
  cat "$work/wineboot.log" >&2
  exit 1
}
# A new prefix calls itself Windows 7; the programs are made for Windows 10,
# which then reports 10.0 only to a program whose manifest names it.
wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null 2>&1
if [ -n "${QUELLON_WINE_DPI:-}" ]; then
  # This Wine takes the user's value before the machine's (Hardware
  # Profiles\Current\Software\Fonts), and each program reads it as it starts.
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$QUELLON_WINE_DPI" \
    /f >/dev/null 2>&1
fi
status=0
wine "$program" "$@" 2> >(grep -v -e 'wine32 is missing' -e 'multiarch needs' \
  -e 'dpkg --add-architecture' -e 'apt-get install wine32' >&2) || status=$?
exit "$status"
