#!/usr/bin/env bash
# Logout while a user-information refresh is on its way: logged in through the Main tab, the backend
# holds back the /users/info reply, Refresh then Logout are pressed; when the held reply arrives the
# account stays logged out, the keyring holds no token, and a restart is still logged out.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_session
e2e_fresh_home
command -v secret-tool >/dev/null || e2e_skip "no secret-tool"

HERE=$(cd "$(dirname "$0")" && pwd)
# The account buttons and the notice are found through the accessibility bus.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
cleanup() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    secret-tool clear user accountToken 2>/dev/null
    e2e_stop_emulator
}
trap cleanup EXIT
logged() { grep -aqF -- "$1" "$LOG"; }
logged_count() { grep -acF -- "$1" "$LOG"; }
keyring_has_token() { [ -n "$(secret-tool lookup user accountToken 2>/dev/null)" ]; }
wfind() { /usr/bin/python3 "$HERE/atspi_find.py" "$@"; }

HOLD=4
e2e_start_emulator
e2e_start_app
check "the application finishes launching" wait_for 30 logged "applicationDidBecomeActive() - appFinishedLaunching: true"
check "logging in through the Main tab" e2e_login "logout@example.org"
check "the token is in the keyring" wait_for 10 keyring_has_token
check "the main window opens again" e2e_open_main_window
check "the account screen shows" wait_for 10 wfind "push button" "Refresh"

# From now on the backend holds every /users/info reply back for a while.
e2e_emulator_control fault "{\"server\": \"backend\", \"fault\": {\"kind\": \"hang\", \"seconds\": $HOLD, \"endpoints\": [\"user_info\"]}}" >/dev/null
held_before=$(e2e_journal_count user_info)
sent_before=$(logged_count "LoginResourceService.refreshUserInfo() - request.allHTTPHeaderFields")
refresh_sent() { [ "$(logged_count "LoginResourceService.refreshUserInfo() - request.allHTTPHeaderFields")" -gt "$sent_before" ]; }
check "Refresh is pressed" click "push button" "Refresh"
check "the refresh is on its way" wait_for 10 refresh_sent
check "Logout is pressed" click "push button" "Logout"
check "Logout shows the e-mail form" wait_for 10 e2e_login_screen_is emailEntry
check "the token leaves the keyring" wait_for 10 bash -c '[ -z "$(secret-tool lookup user accountToken 2>/dev/null)" ]'

# The held replies (Refresh's and the logout's own refresh) are answered or dropped by the backend.
replies_in() { [ "$(e2e_journal_count user_info)" -ge $((held_before + 2)) ]; }
check "the held replies have come" wait_for $((HOLD + 20)) replies_in
logged_in_again() { e2e_login_screen_is loggedIn || keyring_has_token; }
stays_logged_out() { ! wait_for 3 logged_in_again; }
check "the held reply does not log back in" stays_logged_out
check "the account shows the e-mail form" e2e_login_screen_is emailEntry
check "nothing is in the keyring" bash -c '[ -z "$(secret-tool lookup user accountToken 2>/dev/null)" ]'
e2e_emulator_fault backend null

# ---- restart: still logged out ----
e2e_stop_app 10
launches=$(logged_count "applicationDidBecomeActive() - appFinishedLaunching: true")
screens=$(logged_count "LoginAndRegistrationViewNew - screen: ")
unauthorized=$(logged_count "LoginResourceService.refreshUserInfo() - 'user' section missing in response")
e2e_start_app
launched_again() { [ "$(logged_count "applicationDidBecomeActive() - appFinishedLaunching: true")" -gt "$launches" ]; }
check "the restart finishes launching" wait_for 30 launched_again
start_refresh_answered() {
    [ "$(logged_count "LoginResourceService.refreshUserInfo() - 'user' section missing in response")" -gt "$unauthorized" ]
}
check "the backend answers the start refresh without an account" wait_for 30 start_refresh_answered
check "the main window opens after the restart" e2e_open_main_window
screen_shown() { [ "$(logged_count "LoginAndRegistrationViewNew - screen: ")" -gt "$screens" ]; }
check "the account section shows after the restart" wait_for 10 screen_shown
check "after a restart the account is still logged out" e2e_login_screen_is emailEntry
check "after a restart nothing is in the keyring" bash -c '[ -z "$(secret-tool lookup user accountToken 2>/dev/null)" ]'

stop_cleanly() { e2e_stop_app 10; }
check "quits with status 0 on SIGTERM" stop_cleanly
e2e_finish
