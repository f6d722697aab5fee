#!/usr/bin/env bash
# The application's own icon on the desktop: the main window hands the window system (taskbar,
# window switcher) the application's icon, pixel for pixel, in the sizes it offers.
set -u
. "$(dirname "$0")/lib.sh"
e2e_require_session
e2e_fresh_home
HERE="$(cd "$(dirname "$0")" && pwd)"

DRIVER="${ORDELLA_BUILD_DIR:-}/tests/ordella_core_tests"
[ -x "$DRIVER" ] || e2e_skip "$DRIVER is not built"

LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
cleanup() { [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1; }
trap cleanup EXIT

logged() { grep -aqF -- "$1" "$LOG" 2>/dev/null; }
main_window() { xdotool search --onlyvisible --name "^Ordella v" 2>/dev/null | head -n1 | grep .; }
# reference SIDE: the application's icon at that size, as the window system keeps it.
reference() {
    ORDELLA_APP_ICON_SIDE=$1 ORDELLA_APP_ICON_OUT="$HOME/icon-$1.argb" QT_QPA_PLATFORM=offscreen \
        "$DRIVER" --gtest_also_run_disabled_tests --gtest_filter=AppIconTest.DISABLED_WritePixels \
        >"$HOME/reference.out" 2>&1 && echo "$HOME/icon-$1.argb"
}
icon_is() { /usr/bin/python3 "$HERE/helpers/window_icon.py" "$1" "$2" "$(reference "$2")"; }

e2e_start_app
check "Ordella starts" wait_for 30 logged "applicationDidBecomeActive() - appFinishedLaunching: true"
"$ORDELLA_BIN" >/dev/null 2>&1 # a second launch shows the main window
check "the main window opens" wait_for 20 main_window
WINDOW=$(main_window)
for side in 16 32 64 128; do
    check "the main window's ${side}x${side} icon is the application's" icon_is "$WINDOW" "$side"
done

check "quits with status 0" e2e_stop_app 10
e2e_finish
