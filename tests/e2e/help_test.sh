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

log_count() { grep -acF -- "$1" "$LOG" 2>/dev/null || true; }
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

# Opens the tray menu and chooses its Help entry with the keyboard (the first Down also logs the menu's
# titles, which tell how many entries lie above Help).
tray_help() {
    local x y titles downs before clicks i
    read -r x y < <(e2e_tray_icon_position) || return 1
    clicks=$(log_count "AppMenuBar.didClickHelp()")
    before=$(log_count "AppMenuBar.menu() - willHighlight: [")
    xdotool mousemove "$x" "$y" click 1
    wait_for 5 e2e_menu_popup_shown || return 1
    xdotool key Down
    wait_for 5 bash -c "[ \$(grep -acF 'AppMenuBar.menu() - willHighlight: [' '$LOG') -gt $before ]" || return 1
    titles=$(grep -aF 'AppMenuBar.menu() - willHighlight: [' "$LOG" | tail -n 1 | sed 's/.*willHighlight: \[//; s/\]$//')
    downs=$(/usr/bin/python3 -c '
import sys
items = [t.strip() for t in sys.argv[1].split(", ")]
entries = [t for t in items if t != "separator"]
print(next(i for i, t in enumerate(entries) if t.endswith(" Help")))' "$titles") || return 1
    for ((i = 0; i < downs; i++)); do xdotool key Down; done
    xdotool key Return
    wait_for 5 bash -c "[ \$(grep -acF 'AppMenuBar.didClickHelp()' '$LOG') -gt $clicks ]"
}
opened=$(opened_count)
check "the tray menu's Help entry is chosen" tray_help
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
