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
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
