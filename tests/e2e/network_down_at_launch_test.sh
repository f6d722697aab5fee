#!/usr/bin/env bash
# A dictation in the first minute after a launch with the network down, with the network stack's default
# delay: the monitor has not started yet, but the look taken at launch already knows the network is down.
# The shortcut ends in the offline alert's red toast at once; nothing is recorded, uploaded or inserted. When
# the network comes up, still in that first minute, the next dictation goes out.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_session
e2e_fresh_home
. "$(dirname "$0")/dictation_lib.sh"
. "$(dirname "$0")/network_lib.sh"

LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
MONITOR_STARTED="AppDelegate.startNetworkMonitor() - network monitor started"

cleanup() {
    dictation_cleanup
    network_cleanup
}
trap cleanup EXIT
network_start "$NM_CONNECTED_GLOBAL" || exit 1

e2e_start_emulator
bash "$E2E/target-window.sh" start >/dev/null
unset ORDELLA_NETWORK_START_DELAY_MS
log_count() { grep -acF -- "$1" "$LOG"; }
launched() { [ "$(log_count "applicationDidBecomeActive() - appFinishedLaunching: true")" -ge "$1" ]; }

# Logged in while the network is up; the token outlives the restart.
DBUS_SYSTEM_BUS_ADDRESS="$SYSTEM_BUS" e2e_start_app
check "the application finishes launching" wait_for 30 launched 1
check "the e-mail login by code succeeds" e2e_login "offline-launch@example.org"
check "quits with status 0 on SIGTERM" e2e_stop_app 10

# ---- launched with the network down ----
network set "$NM_DISCONNECTED"
monitor_before=$(log_count "$MONITOR_STARTED")
DBUS_SYSTEM_BUS_ADDRESS="$SYSTEM_BUS" e2e_start_app
check "down: the application finishes launching" wait_for 30 launched 2
check "down: the launch log says the monitor waits" \
    e2e_log_has "7. network state requested, network monitor deferred until the network stack starts"
check "down: the look at launch finds the network down" \
    wait_for 10 e2e_log_has "AppDelegate.takeFirstNetworkReading() - network offline"
check "down: still logged in" wait_for 20 e2e_login_screen_is loggedIn
wait_for 10 e2e_main_window && e2e_close_main_window
network_offline_dictation_is_refused
# The network stack starts a minute after the icon; a network found down is watched at once instead.
check "down: the network monitor starts at once to see it come back" \
    [ "$(log_count "$MONITOR_STARTED")" -gt "$monitor_before" ]

# ---- the network comes up within the first minute (a login's autostart ran before it) ----
network set "$NM_CONNECTED_GLOBAL"
check "up: the application sees the network come up" wait_for 10 e2e_log_has "Network path is satisfied again."
prepare_target
say_while_holding "The network is here now."
check "up: the dictation's text arrives" text_arrives "hello from the emulator"
check "up: one upload" [ "$(e2e_journal_count transcribe)" -eq $((uploads_before + 1)) ]
check "up: still within the first minute" [ "$(log_count "$MONITOR_STARTED")" -eq $((monitor_before + 1)) ]

check "quits with status 0 on SIGTERM" e2e_stop_app 10
e2e_finish
