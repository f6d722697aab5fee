#!/usr/bin/env bash
# Help reaches the product's web site through the desktop's address opener: the tray menu's Help entry,
# and Ctrl+? in the main window. The opener is a stand-in on PATH that
# writes down the addresses it is given.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_session
e2e_fresh_home

LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
# The build's web site (ORDELLA_WEBSITE_URL), unless the build was configured with another one.
SITE=$(awk -F= '/^ORDELLA_WEBSITE_URL:/ { print $2 }' "${ORDELLA_BUILD_DIR:-/nonexistent}/CMakeCache.txt" 2>/dev/null)
SITE=${SITE:-https://ordella.app}
cleanup() {
    xdotool keyup Escape keyup Return keyup Down 2>/dev/null # nothing stays held if the test is stopped midway
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    e2e_stop_emulator
}
trap cleanup EXIT

mkdir -p "$HOME/bin"
OPENED="$HOME/xdg-open.txt"
: >"$OPENED"
printf '#!/bin/sh\necho "$@" >>"%s"\n' "$OPENED" >"$HOME/bin/xdg-open"
chmod +x "$HOME/bin/xdg-open"
export PATH="$HOME/bin:$PATH"
unset BROWSER DEFAULT_BROWSER

opened_count() { grep -cxF -- "$SITE" "$OPENED" 2>/dev/null || true; }
# opened_more N: the opener has been given the site more than N times, and nothing else.
opened_more() { [ "$(opened_count)" -gt "$1" ] && [ "$(grep -cvxF -- "$SITE" "$OPENED")" = 0 ]; }

# The floating button floats above every window: off, so it covers nothing clicked here.
mkdir -p "$XDG_CONFIG_HOME/Ordella"
printf '[General]\nfloatingButtonActivation=false\n' >"$XDG_CONFIG_HOME/Ordella/Ordella.conf"
# The backend is the emulator: nothing this test does leaves the machine.
e2e_start_emulator
e2e_start_app
check "the application finishes launching" wait_for 30 e2e_log_has "applicationDidBecomeActive() - appFinishedLaunching: true"
check "the tray icon is shown" wait_for 15 e2e_tray_icon_shown
wait_for 10 e2e_main_window && e2e_close_main_window

opened=$(opened_count)
check "the tray menu's Help entry is chosen" e2e_tray_choose "t.endswith(' Help')" "AppMenuBar.didClickHelp()"
check "the web site is handed to the address opener" wait_for 10 opened_more "$opened"

# Ctrl+? in the main window (on this keyboard: Ctrl+Shift+/).
check "the main window opens" e2e_open_main_window
opened=$(opened_count)
e2e_focus_window "$(e2e_main_window)"
xdotool key ctrl+question
check "Ctrl+? in the main window opens the web site" wait_for 10 opened_more "$opened"
check "the press opened it once" test "$(opened_count)" -eq $((opened + 1))

check "quits with status 0" e2e_stop_app 10
e2e_finish
