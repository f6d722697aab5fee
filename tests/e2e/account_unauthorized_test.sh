#!/usr/bin/env bash
# "Log Out" on an "Unauthorized" alert: logged in through the Main tab, the transcription servers
# refuse the token; the dictation ends with the alert card, whose click logs out: the token leaves
# the keyring and the Main tab shows the e-mail form again.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_session
e2e_fresh_home
command -v secret-tool >/dev/null || e2e_skip "no secret-tool"

LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
cleanup() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    bash "$E2E/target-window.sh" stop >/dev/null 2>&1
    secret-tool clear user accountToken 2>/dev/null
    e2e_stop_emulator
}
trap cleanup EXIT
logged() { grep -aqF -- "$1" "$LOG"; }
keyring_has_token() { [ -n "$(secret-tool lookup user accountToken 2>/dev/null)" ]; }

secret-tool clear user accountToken 2>/dev/null
e2e_start_emulator
e2e_start_app
check "the application finishes launching" wait_for 30 logged "applicationDidBecomeActive() - appFinishedLaunching: true"
check "logging in through the Main tab" e2e_login "refused@example.org"
check "the token is in the keyring" wait_for 10 keyring_has_token
check "the user information listed the transcription servers" wait_for 10 \
    logged "LoginResourceService.refreshUserInfo() - Updated balancers: [{"

e2e_emulator_fault ts-1 unauthorized
e2e_emulator_fault ts-2 unauthorized
check "a microphone is chosen" wait_for 10 logged "selectOptimalInputDevice() - selected mic: Ordella_Microphone"
# Dictation needs another application in front (the session's target window, started once).
TARGET=$(bash "$E2E/target-window.sh" start 2>/dev/null)
bash "$E2E/target-window.sh" focus >/dev/null || { echo "FAIL - target window did not take the focus"; exit 1; }
target_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$TARGET" ]; }
check "the target window has the keyboard focus" wait_for 10 target_focused
xdotool keydown "${XK_ALT_R:-108}"
check "holding right Alt starts a recording" wait_for 5 logged "record() - requestID: "
bash "$E2E/speak.sh" "hello world"
xdotool keyup "${XK_ALT_R:-108}"
check "the refused token ends the dictation with the Unauthorized alert" wait_for 30 \
    logged "showAlertForError() - error.debugDescription: ODLStringError.errorMessageError(error: \"Unauthorized\""

# The card is a window titled with the application's name and version (the main window is closed).
card_window() { xdotool search --onlyvisible --name "^Ordella v" 2>/dev/null | head -n1; }
check "the alert card shows" wait_for 10 card_window
card=$(card_window)
eval "$(xdotool getwindowgeometry --shell "$card")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + 30)) click 1
check "clicking Log Out returns to the e-mail form" wait_for 15 e2e_login_screen_is emailEntry
check "the token leaves the keyring" wait_for 10 bash -c "[ -z \"\$(secret-tool lookup user accountToken 2>/dev/null)\" ]"
check "the e-mail leaves the settings" bash -c "! grep -qF 'userEmail=' '$XDG_CONFIG_HOME/Ordella/Ordella.conf'"

stop_cleanly() { e2e_stop_app 10; }
check "quits with status 0 on SIGTERM" stop_cleanly
e2e_finish
