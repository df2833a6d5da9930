#!/usr/bin/env bash
# Installs what the program's build needs, builds Quellon and starts it with
# the given switches (none: the window on your desktop).
#
# It builds in a tree of its own, build-run/, configured once without the
# tests and benchmarks: only the quellon target and the icon embedder its
# build runs. build/ stays the test tree of scripts/test.sh (and the demo's),
# whose options and objects this script never touches, so neither tree is
# ever reconfigured or rebuilt because the other was used.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-run"
"$root/scripts/install-deps.sh" program
# build.ninja is written last: a configure cut short is done again.
if [ ! -f "$build/build.ninja" ]; then
  echo "run.sh: building quellon in build-run/ (first start only: about a minute on two cores)" >&2
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUELLON_TESTS=OFF -DQUELLON_BENCHMARKS=OFF >/dev/null
fi
# Up to date after the first start: ninja checks and has nothing to do.
cmake --build "$build" --target quellon -j2 >&2
exec "$build/app/quellon" "$@"
