#!/usr/bin/env bash
# A recordings folder the application may not write to is named as the cause when a dictation cannot
# start: the card names the folder and asks for another one, it does not send the user to check the
# microphone. Root is run without its permission override, as an ordinary user would be.
set -u
. "$(dirname "$0")/lib.sh"
e2e_require_session
e2e_fresh_home
HERE="$(cd "$(dirname "$0")" && pwd)"

DATA="$XDG_DATA_HOME/Ordella"
LOG="$DATA/logs/app_log.txt"
RECORDINGS="$HOME/Documents/Ordella/recordings"
cleanup() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    xdotool keyup "${XK_ALT_R:-108}" 2>/dev/null
    bash "$E2E/target-window.sh" stop >/dev/null 2>&1
    chmod 700 "$RECORDINGS" 2>/dev/null
}
trap cleanup EXIT

logged() { grep -aqF -- "$1" "$LOG"; }
label_shown() { /usr/bin/python3 "$HERE/atspi_find.py" label "$@"; }
no_recording() { [ -z "$(find "$RECORDINGS" -name 'rec_*.caf' 2>/dev/null)" ]; }

mkdir -p "$RECORDINGS"
chmod 0500 "$RECORDINGS"
e2e_start_app_bound_by_modes
check "the application finishes launching and chooses the microphone" \
    wait_for 20 logged "selectOptimalInputDevice() - selected mic: Ordella_Microphone"

bash "$E2E/target-window.sh" start >/dev/null || { echo "FAIL - target window did not start"; exit 1; }
bash "$E2E/target-window.sh" focus >/dev/null
xdotool keydown "${XK_ALT_R:-108}"
check "the start fails on the file, as logged" wait_for 10 logged "the recording could not start"
xdotool keyup "${XK_ALT_R:-108}"

FOLDER_MESSAGE="The recording could not be started: the folder \"$RECORDINGS\" is not writable. Please choose another recordings folder in Settings."
MIC_MESSAGE="The recording could not be started. Please check your microphone."
# The error card on screen (red, in the middle); its text is the alert logged as shown below.
card_on_screen() {
    local png="$HOME/card.png" sw sh
    read -r sw sh < <(xdotool getdisplaygeometry)
    bash "$E2E/screenshot.sh" "$png" >/dev/null 2>&1 && e2e_red_card_at "$png" $((sw / 2)) $((sh / 2))
}
check "the error card shows" wait_for 15 card_on_screen
alert_logged() { grep -a 'showAlertForError() - error.debugDescription: ' "$LOG" | grep -F -- "$1" | grep -qF -- "$2"; }
check "the card names the folder and asks for another one" alert_logged "$FOLDER_MESSAGE" "is not writable. Please choose another recordings folder in Settings."
check "the card does not blame the microphone" bash -c "! /usr/bin/python3 '$HERE/atspi_find.py' label '$MIC_MESSAGE'"
check "no microphone alert is logged as shown" bash -c "! grep -a 'showAlertForError()' '$LOG' | grep -qF 'check your microphone'"
check "nothing was recorded" no_recording

e2e_finish
