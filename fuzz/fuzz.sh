#!/usr/bin/env bash
# Builds the fuzzers with clang (fuzz/clang) and runs one for a while, from its committed corpus.
# Usage: bash fuzz/fuzz.sh <ai_reply|transcription_reply> [seconds]   (default 60; 0 only builds)
# New inputs collect in <build>/fuzz/work/<name>; a crashing one is written beside it: add it to
# fuzz/corpus/<name> with the fix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=$1
seconds="${2:-60}"
out="${ORDELLA_BUILD_DIR:-$root/build}/fuzz"
command -v clang++ >/dev/null || { echo "clang++ not found: the fuzzers need clang (scripts/setup.sh)" >&2; exit 1; }
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
if [ ! -f "$out/clang/build.ninja" ]; then
    cmake -S "$root/fuzz/clang" -B "$out/clang" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi
cmake --build "$out/clang"
[ -x "$out/clang/${name}_fuzzer" ] || { echo "no fuzzer ${name}_fuzzer (see the warning above)" >&2; exit 1; }
[ "$seconds" = 0 ] && exit 0
mkdir -p "$out/work/$name"
exec "$out/clang/${name}_fuzzer" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$out/work/" "$out/work/$name" "$root/fuzz/corpus/$name"
