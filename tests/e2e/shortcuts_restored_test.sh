#!/usr/bin/env bash
# The shortcuts the Main tab lists are the ones that work after the settings file is lost. Logged in,
# the application is stopped and its settings file removed (then, the next time, replaced by random
# bytes): the key combinations lived there, the store keeps only each row's text. At the next launch
# the Main tab still lists Alt+U, and a row whose text names no key combination (planted in the store)
# is listed without one; Alt+U held while speaking still inserts the transcript in capitals.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_accessibility
e2e_fresh_home
command -v secret-tool >/dev/null || e2e_skip "no secret-tool"
. "$(dirname "$0")/dictation_lib.sh"

HERE=$(cd "$(dirname "$0")" && pwd)
LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
SETTINGS="$XDG_CONFIG_HOME/Ordella/Ordella.conf"
trap dictation_cleanup EXIT

launches() { grep -acF "applicationDidBecomeActive() - appFinishedLaunching: true" "$LOG" 2>/dev/null || true; }
field_texts() { /usr/bin/python3 "$HERE/helpers/shortcut_fields.py" | cut -f2 | tr '\n' '|'; }
fields_are() { [ "$(field_texts)" = "$1" ]; }
# The main window at its Main tab, where the shortcut rows are.
open_main_tab() {
    local at
    e2e_open_main_window || return 1
    at=$(/usr/bin/python3 "$HERE/helpers/atspi_state.py" find "list item" "🏠" --prefix) || return 1
    set -- $at
    xdotool mousemove "$1" "$2" click 1
}
# restart WHAT: stops the application, does WHAT to its files, starts it again and waits for its launch;
# the main window it opens at launch is closed, so that another application is in front.
restart() {
    local before
    e2e_stop_app 10 || return 1
    "$@"
    before=$(launches)
    e2e_start_app
    wait_for 30 bash -c "[ \$(grep -acF 'appFinishedLaunching: true' '$LOG') -gt $before ]" || return 1
    wait_for 10 e2e_main_window && e2e_close_main_window
    return 0
}
# Alt+U held while speaking: the transcript arrives in capitals in the window in front.
alt_u_dictates_in_capitals() {
    prepare_target
    xdotool keydown alt+u
    bash "$E2E/speak.sh" "Please shout this sentence."
    xdotool keyup u keyup alt
    text_arrives "HELLO FROM THE EMULATOR" || { echo "    the window holds: '$(target_text)'"; return 1; }
}

e2e_start_emulator
bash "$E2E/target-window.sh" start >/dev/null || { echo "FAIL - the target window did not start"; exit 1; }
e2e_start_app
check "the application finishes launching" wait_for 30 e2e_log_has "applicationDidBecomeActive() - appFinishedLaunching: true"
check "the e-mail login by code succeeds" e2e_login "shortcuts-restored@example.org"
check "the settings hold the Alt+U row's combination" grep -q "KeyboardShortcuts_" "$SETTINGS"

# ---- the settings file removed, and a row's text that names no key combination ----
lose_settings() {
    rm -f "$SETTINGS"
    sql "UPDATE UserShortcut SET shortcutString = '⌥☃' WHERE shortcutString = '⌥W'" >/dev/null
}
check "the application starts again without its settings file" restart lose_settings
LISTED="Right Alt|Alt+S|Alt+Shift+S||Alt+Shift+W|Alt+L|Alt+Shift+L|Alt+U|Alt+Shift+U|Ctrl+Alt+U|Alt+T|Alt+Shift+T|Alt+H||"
main_tab_lists() { open_main_tab && wait_for 15 fields_are "$1"; }
check "the Main tab lists Alt+U, and no combination for the unreadable row" main_tab_lists "$LISTED"
echo "    listed: $(field_texts)"
check "the main window closes" e2e_close_main_window
check "the unreadable row's text is stored empty" test "$(sql "SELECT COUNT(*) FROM UserShortcut WHERE shortcutString = '⌥☃'")" = 0
# The settings also held the mark that the keyring has a login: without it the keyring is not read.
check "logging in again" e2e_login "shortcuts-restored@example.org"
check "Alt+U held while speaking inserts the transcript in capitals" alt_u_dictates_in_capitals
check "the clipboard is the user's again" clipboard_is_users

# ---- the settings file replaced by random bytes ----
damage_settings() { head -c 4096 /dev/urandom >"$SETTINGS"; }
check "the application starts again on a damaged settings file" restart damage_settings
check "Alt+U held while speaking still inserts the transcript in capitals" alt_u_dictates_in_capitals

e2e_finish
