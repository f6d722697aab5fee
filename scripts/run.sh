#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Ordella and starts it on the current desktop.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" --target ordella
exec "${ORDELLA_BUILD_DIR:-$root/build}/bin/ordella" "$@"
