#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# The one list of packages for the README, CI and developers alike.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config clang-format
  # libraries
  libx11-dev libxext-dev libxcursor-dev libxrandr-dev libxtst-dev
  libsystemd-dev libfreetype-dev libfontconfig-dev libpng-dev
  fonts-dejavu-core
  # the Windows build: cross compilers, and Wine to run its tests
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine wine64 googletest
  # the fuzz targets: clang and its libFuzzer and sanitizer run-times
  clang libclang-rt-14-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-utils dbus python3 python3-dbusmock
  # screen readers' side of the accessibility tests: the bus launcher and
  # registry, and the Python client library screen readers use
  at-spi2-core python3-pyatspi
  # a real window manager for the end-to-end tests of what it may do to the
  # window, and a compositing manager to run beside it
  openbox wmctrl xcompmgr
  # one whole run of the program under memcheck
  valgrind
  # checks of the launcher entry and the manual page
  mandoc desktop-file-utils
  # end-to-end benchmarks: first-paint notifications, and the GTK peer (built
  # only when pkg-config finds gtk+-3.0)
  libxdamage-dev libgtk-3-dev
)

missing=()
for package in "${PACKAGES[@]}"; do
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
