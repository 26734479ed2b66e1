#!/usr/bin/env bash
# Configures and builds Quarvel in build/ (Ninja, ccache when present). Each line of the build's
# progress says the seconds since it started.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUARVEL_BUILD_DIR:-$root/build}"
export NINJA_STATUS="${NINJA_STATUS:-[%f/%t %es] }"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" "$@"
