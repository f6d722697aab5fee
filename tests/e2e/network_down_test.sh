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
. "$(dirname "$0")/network_lib.sh"

TEXT="hello from the emulator"
LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"

cleanup() {
    dictation_cleanup
    network_cleanup
}
trap cleanup EXIT
network_start "$NM_CONNECTED_GLOBAL" || exit 1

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
network_offline_dictation_is_refused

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
