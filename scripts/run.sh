#!/usr/bin/env bash
# Installs what the build needs, builds Quellon and starts it with the given
# switches (none: the window on your desktop).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=Release
exec "$root/build/app/quellon" "$@"
