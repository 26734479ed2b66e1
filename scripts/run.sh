#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quarvel on its default data folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh" --target quarvel
exec "${QUARVEL_BUILD_DIR:-$root/build}/bin/quarvel" "$@"
