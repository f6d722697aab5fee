#!/usr/bin/env bash
# Runs one benchmark program in smoke mode (every case once, short windows) for the test suite; a case
# that reports an error fails it. No timing is judged.
#   smoke.sh <program>                  needs nothing but the build
#   smoke.sh --desktop <program>        needs the e2e session (scripts/test.sh starts it)
#   smoke.sh --target-window <program>  the session and its focused target window
set -euo pipefail
needs=""
case "${1:-}" in --desktop | --target-window) needs=$1; shift ;; esac
program=$1
shift

if [ -n "$needs" ]; then
    . "$ORDELLA_SOURCE_DIR/tests/e2e/lib.sh"
    e2e_require_session
fi
if [ "$needs" = --target-window ]; then
    # Another client's window, focused, that shows what it was sent.
    bash "$E2E/target-window.sh" start >/dev/null
    trap 'bash "$E2E/target-window.sh" stop >/dev/null 2>&1 || true' EXIT
fi
ORDELLA_BENCH_SMOKE=1 "$program" "$@"
