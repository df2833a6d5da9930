#!/usr/bin/env bash
# Installs the Debian packages a piece of the work needs. The one list of
# packages for the README, CI and developers alike; each line names its group:
#
#   scripts/install-deps.sh [--list] [GROUP...]   (no GROUP: all of them)
#
# --list prints the groups' packages, one a line, and installs nothing.
#
#   program    build and run the quellon program (scripts/run.sh)
#   tests      the Linux build's tests: unit, end-to-end, packaging checks
#   windows    the mingw-w64 cross build, and Wine to run its tests (the
#              Linux build's tests check headers with mingw-w64 and drive
#              Quellon.exe under Wine, so they need this group too)
#   bench      the benchmarks
#   fuzz       the fuzz targets
#   packaging  the Debian package and the Windows installer
#   all        every group (scripts/test.sh, CI)
#
# Every group is built on the program, so the program group comes with each.
set -euo pipefail

PACKAGES=(
  # the build, and the libraries the program links or loads (the X11 window
  # backend through XCB: MIT-SHM, SHAPE, RandR's protocol, the cursor theme
  # and the keymap through xkbcommon-x11; sd-bus, FreeType and fontconfig;
  # libpng for the tool that embeds the icon at build time) and the font it
  # draws with
  "program   cmake ninja-build g++ pkg-config"
  # the linker that lays the program's code out in the order a start runs it
  "program   lld-16"
  "program   libxcb1-dev libxcb-shm0-dev libxcb-shape0-dev libxcb-randr0-dev"
  "program   libxcb-cursor-dev libxcb-xkb-dev libxkbcommon-x11-dev"
  "program   libsystemd-dev libfreetype-dev libfontconfig-dev libpng-dev"
  "program   fonts-dejavu-core"
  # the Wayland backend (wayland-scanner is in libwayland-bin)
  "program   libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev"
  # GoogleTest, formatting; Xlib with XTest, SHAPE and RandR for the
  # backend's tests, which look at its windows through connections of their own
  "tests     libgtest-dev libgmock-dev clang-format libxtst-dev"
  "tests     libx11-dev libxext-dev libxrandr-dev"
  # end-to-end tests: private X servers and buses, a mock logind
  "tests     xvfb xdotool x11-utils dbus python3 python3-dbusmock"
  # screen readers' side of the accessibility tests: the bus launcher and
  # registry, and the Python client library screen readers use
  "tests     at-spi2-core python3-pyatspi"
  # a real window manager for the end-to-end tests of what it may do to the
  # window, and a compositing manager to run beside it
  "tests     openbox wmctrl xcompmgr"
  # Wayland end-to-end tests: compositors, screenshots, key presses
  "tests     sway weston grim wtype"
  # one whole run of the program under memcheck
  "tests     valgrind"
  # checks of the launcher entry and the manual page
  "tests     mandoc desktop-file-utils"
  # the Windows build: cross compilers, GoogleTest's sources, and Wine
  "windows   g++-mingw-w64-x86-64 g++-mingw-w64-i686 googletest wine wine64"
  # the benchmarks; end-to-end ones: the bare Xlib window they measure
  # against, first-paint notifications, and the GTK peer (built only when
  # pkg-config finds gtk+-3.0)
  "bench     libbenchmark-dev libx11-dev libxdamage-dev libgtk-3-dev"
  # the startup order of the program's code (bench/e2e/startup-order.sh)
  "bench     valgrind"
  # clang and its libFuzzer and sanitizer run-times
  "fuzz      clang libclang-rt-14-dev"
  # checks of the Debian package, and the Windows installer
  "packaging lintian msitools wixl appstream dpkg-dev"
)

known_groups() {
  local line
  for line in "${PACKAGES[@]}"; do
    echo "${line%% *}"
  done | sort -u
}

list_only=0
if [ "${1:-}" = --list ]; then
  list_only=1
  shift
fi
wanted=("$@")
if [ ${#wanted[@]} -eq 0 ]; then
  wanted=(all)
fi
for group in "${wanted[@]}"; do
  if [ "$group" != all ] && ! known_groups | grep -qx "$group"; then
    echo "install-deps: unknown group '$group'; the groups: all $(known_groups | paste -sd ' ')" >&2
    exit 2
  fi
done

selected=()
for line in "${PACKAGES[@]}"; do
  read -r group names <<<"$line"
  for want in program "${wanted[@]}"; do
    if [ "$want" = all ] || [ "$want" = "$group" ]; then
      read -r -a list <<<"$names"
      selected+=("${list[@]}")
      break
    fi
  done
done

if [ $list_only -eq 1 ]; then
  printf '%s\n' "${selected[@]}"
  exit 0
fi

missing=()
for package in "${selected[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
