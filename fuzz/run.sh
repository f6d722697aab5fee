#!/usr/bin/env bash
# Runs a libFuzzer target for the test suite; any crash, leak or failed check fails the test.
#   run.sh replay <fuzzer> <corpus>                every committed input once
#   run.sh fuzz <fuzzer> <corpus> <seed> <runs>    a fixed-seed, fixed-length run from the corpus
# A crashing input is written to $ORDELLA_FUZZ_ARTIFACTS; add it to the corpus with the fix.
set -euo pipefail
mode=$1 fuzzer=$2 corpus=$3

if [ ! -x "$fuzzer" ]; then
    why="$fuzzer was not built (clang++ and libclang-rt-14-dev are needed, see scripts/deps)"
    # Under CI every part of the suite must run: a missing compiler is a failure, not a skip.
    if [ -n "${ORDELLA_REQUIRE_SESSION:-}" ] && [ "$ORDELLA_REQUIRE_SESSION" != 0 ]; then
        echo "FAIL - $why"
        exit 1
    fi
    echo "SKIP: $why"
    exit 77
fi
artifacts="${ORDELLA_FUZZ_ARTIFACTS:-$PWD}"
mkdir -p "$artifacts"

# libFuzzer's own exit code for a crash is 77, which the suite reads as a skip.
common=(-error_exitcode=1 -timeout_exitcode=1 -artifact_prefix="$artifacts/")
rc=0
case "$mode" in
replay)
    inputs=("$corpus"/*)
    "$fuzzer" "${common[@]}" "${inputs[@]}" || rc=$?
    ;;
fuzz)
    seed=$4 runs=$5
    # New inputs go to a scratch folder, never into the committed corpus.
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/ordella-fuzz.XXXXXX")
    trap 'rm -rf "$scratch"' EXIT
    "$fuzzer" "${common[@]}" -seed="$seed" -runs="$runs" -max_len=4096 -print_final_stats=1 "$scratch" "$corpus" ||
        rc=$?
    ;;
*)
    echo "usage: run.sh replay|fuzz <fuzzer> <corpus> [seed runs]" >&2
    exit 2
    ;;
esac
if [ "$rc" != 0 ]; then
    echo "FAIL - $(basename "$fuzzer") exited with $rc; a crashing input is in $artifacts: fix the fault and add the input to $corpus"
    exit 1
fi
