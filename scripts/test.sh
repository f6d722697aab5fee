#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds everything and runs the whole test suite:
# unit and integration tests, then the desktop tests inside a headless X11 + PulseAudio session.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shared="${ORDELLA_SHARED:-$root/../shared}"
export ORDELLA_SHARED="$shared"
build="${ORDELLA_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"

if [ ! -f "$shared/e2e/session.sh" ]; then
    echo "test.sh: the shared folder is missing ($shared); set ORDELLA_SHARED" >&2
    exit 1
fi
session_env=$(bash "$shared/e2e/session.sh" start)
eval "$session_env"
trap 'bash "$shared/e2e/session.sh" stop >/dev/null 2>&1 || true' EXIT

# Under CI a test that finds no X server, window manager, session bus or sound server fails instead of
# skipping: the session started above must be whole. A developer's machine may still skip them.
if [ -n "${CI:-}" ] && [ "${CI}" != false ] && [ "${CI}" != 0 ]; then
    export ORDELLA_REQUIRE_SESSION=1
fi

# A build folder whose tests were left out must not pass for a green run.
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)" --timeout 900 </dev/null
