#!/usr/bin/env bash
# Configures (once) and builds Ordella into build/ (incremental; ccache when present).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${ORDELLA_BUILD_DIR:-$root/build}"
# Let ccache share objects between checkouts in different folders.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" "$@"
