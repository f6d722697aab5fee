#!/usr/bin/env bash
# Dictation with the network down, after a real login: the network's state comes from a stand-in
# NetworkManager on a private system bus that only the application sees. Disconnected, the shortcut ends in the
# offline alert's red toast, records and inserts nothing and leaves the application idle; connected again, the
# next dictation inserts the emulator's text.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_session
e2e_fresh_home
. "$(dirname "$0")/dictation_lib.sh"

HERE=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null || e2e_skip "python3-gi is not installed"
command -v dbus-daemon >/dev/null || e2e_skip "dbus-daemon is not installed"

TEXT="hello from the emulator"
LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
NM_DISCONNECTED=20
NM_CONNECTED_GLOBAL=70

BUS_DIR=$(mktemp -d "${TMPDIR:-/tmp}/ordella-e2e-system-bus.XXXXXX")
BUS_PID=""
NM_PID=""
cleanup() {
    dictation_cleanup
    [ -n "$NM_PID" ] && kill "$NM_PID" 2>/dev/null && wait "$NM_PID" 2>/dev/null
    [ -n "$BUS_PID" ] && kill "$BUS_PID" 2>/dev/null && wait "$BUS_PID" 2>/dev/null
    rm -rf "$BUS_DIR"
}
trap cleanup EXIT

# A bus of the test's own plays the system bus: the session has no NetworkManager, and the machine's must not
# be touched.
dbus-daemon --session --address="unix:path=$BUS_DIR/bus" --nofork --nopidfile --print-address \
    >"$BUS_DIR/address" 2>"$BUS_DIR/bus.err" &
BUS_PID=$!
wait_for 10 grep -q . "$BUS_DIR/address" || { echo "FAIL - the private bus did not start"; cat "$BUS_DIR/bus.err"; exit 1; }
SYSTEM_BUS=$(head -n1 "$BUS_DIR/address")
network() { DBUS_SYSTEM_BUS_ADDRESS="$SYSTEM_BUS" /usr/bin/python3 "$HERE/helpers/network_manager_standin.py" "$@"; }
network serve "$NM_CONNECTED_GLOBAL" >"$BUS_DIR/nm.out" 2>"$BUS_DIR/nm.err" &
NM_PID=$!
wait_for 10 grep -qx ready "$BUS_DIR/nm.out" || { echo "FAIL - the NetworkManager stand-in did not start"; cat "$BUS_DIR/nm.err"; exit 1; }

e2e_start_emulator
bash "$E2E/target-window.sh" start >/dev/null

log_count() { grep -acF -- "$1" "$LOG"; }
DBUS_SYSTEM_BUS_ADDRESS="$SYSTEM_BUS" ORDELLA_NETWORK_START_DELAY_MS=0 e2e_start_app
check "the application finishes launching" wait_for 30 e2e_log_has "applicationDidBecomeActive() - appFinishedLaunching: true"
check "the e-mail login by code succeeds" e2e_login "offline@example.org"
# The monitor reads the stand-in at once; online, it has nothing to say.
check "online at start: no offline warning" [ "$(log_count "Network path is not satisfied")" -eq 0 ]

# ---- the network goes down ----
network set "$NM_DISCONNECTED"
check "down: the application notices" wait_for 10 e2e_log_has "Network path is not satisfied. (no internet connection)"
prepare_target
rows_before=$(history_count)
files_before=$(recording_count)
uploads_before=$(e2e_journal_count transcribe)
toasts_before=$(log_count "showODLToast()")
idle_before=$(log_count "caller: setupMenuWithMainMenu()")
say_while_holding "Nobody can hear this sentence right now."
check "down: the shortcut is refused as offline" wait_for 10 e2e_log_has "- error: networkError"
check "down: the alert is shown as a toast" wait_for 10 bash -c "[ \$(grep -acF 'showODLToast()' '$LOG') -gt $toasts_before ]"
read -r SCREEN_W SCREEN_H < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
toast_pixels() {
    bash "$E2E/screenshot.sh" "$HOME/offline-toast.png" >/dev/null 2>&1 &&
        e2e_red_card_at "$HOME/offline-toast.png" $((SCREEN_W / 2)) $((SCREEN_H / 2))
}
check "down: the toast's red card shows on the screen" wait_for 10 toast_pixels
check "down: the application returns to idle" wait_for 10 bash -c \
    "[ \$(grep -acF 'caller: setupMenuWithMainMenu()' '$LOG') -gt $idle_before ]"
check "down: nothing inserted" [ -z "$(target_text)" ]
check "down: the clipboard is the user's" clipboard_is_users
check "down: no recording file" [ "$(recording_count)" -eq "$files_before" ]
check "down: no history row" [ "$(history_count)" -eq "$rows_before" ]
check "down: nothing uploaded" [ "$(e2e_journal_count transcribe)" -eq "$uploads_before" ]

# ---- the network is back ----
network set "$NM_CONNECTED_GLOBAL"
prepare_target
say_while_holding "The network is back again."
check "back: the next dictation's text arrives" text_arrives "$TEXT"
check "back: the clipboard is the user's again" clipboard_is_users
check "back: one upload" [ "$(e2e_journal_count transcribe)" -eq $((uploads_before + 1)) ]
check "back: no further offline alert" [ "$(log_count "- error: networkError")" -eq 1 ]

stop_cleanly() { e2e_stop_app 10; }
check "quits with status 0 on SIGTERM" stop_cleanly
e2e_finish
