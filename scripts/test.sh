#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Says how long the packages and
# the build took (ctest closes with the tests' own "Total Test time").
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUARVEL_BUILD_DIR:-$root/build}"
start=$SECONDS
"$root/scripts/deps.sh"
echo "Packages took $((SECONDS - start)) s"
start=$SECONDS
"$root/scripts/build.sh"
echo "Build took $((SECONDS - start)) s"
export QT_QPA_PLATFORM=offscreen
# Many tests spend most of their time waiting on another desk's process or on the file, not on a
# core: twice as many tests as cores run at once.
ctest --test-dir "$build" --output-on-failure -j "$(($(nproc) * 2))" "$@"
