#!/usr/bin/env bash
# The copy-text shortcut (Alt+Shift+S, add emoji) takes the text selected in the window in front, against
# the backend emulator. A selection that a window in the background still holds is never sent: the copy
# keystroke goes to the window in front once the shortcut's keys are up, and what it copies is sent; with
# nothing selected anywhere the clipboard's own text is sent. Text selected in the background and then in
# front: only the front text is sent. The user's clipboard is the same afterwards every time.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_session
e2e_fresh_home
. "$(dirname "$0")/dictation_lib.sh"
. "$(dirname "$0")/copy_text_lib.sh"

LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
HELPERS="$(dirname "$0")/helpers"
WINDOW_PIDS=()
cleanup() {
    local pid
    for pid in "${WINDOW_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    dictation_cleanup
}
trap cleanup EXIT

e2e_start_emulator
TARGET=$(bash "$E2E/target-window.sh" start) || { echo "FAIL - the target window did not start"; exit 1; }

# text_window NAME [--private-selection]: a window of our own; sets NAME_WID and NAME_OUT.
text_window() {
    local name=$1 out="$HOME/$1.txt" wid=""
    shift
    /usr/bin/python3 "$HELPERS/text_window.py" "$out" "Ordella E2E $name" "$@" </dev/null >"$HOME/$name.log" 2>&1 &
    WINDOW_PIDS+=($!)
    found() { wid=$(xdotool search --onlyvisible --name "^Ordella E2E $name\$" 2>/dev/null | head -n1) && [ -n "$wid" ]; }
    wait_for 10 found && wait_for 10 test -f "$out" || return 1
    printf -v "${name}_WID" %s "$(xdotool search --onlyvisible --name "^Ordella E2E $name\$" | head -n1)"
    printf -v "${name}_OUT" %s "$out"
}
focused_on() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
focus() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1
    wait_for 10 focused_on "$1"
}
holds() { [ "$(cat "$1" 2>/dev/null)" = "$2" ]; }
primary_is() { [ "$(xclip -o -selection primary 2>/dev/null)" = "$1" ]; }
no_primary() { ! xclip -o -selection primary >/dev/null 2>&1; }

# select_all_in WINDOW OUT TEXT: TEXT typed into the window and selected whole (Tk: Control+slash).
select_all_in() {
    focus "$1" || return 1
    xdotool type --delay 30 "$3"
    wait_for 10 holds "$2" "$3" || return 1
    xdotool key ctrl+slash
}

user_clipboard() {
    printf 'the user clipboard' | xclip -selection clipboard >/dev/null 2>&1
    wait_for 5 bash -c '[ "$(xclip -o -selection clipboard 2>/dev/null)" = "the user clipboard" ]'
}

# ---- log in, as a user would ----
e2e_start_app
check "the application finishes launching" wait_for 30 e2e_log_has "applicationDidBecomeActive() - appFinishedLaunching: true"
check "the e-mail login by code succeeds" e2e_login "selected-text@example.org"
user_info_served() { [ "$(e2e_journal_count user_info)" -ge 1 ]; }
check "the AI server list arrives with the user information" wait_for 20 user_info_served
wait_for 10 e2e_main_window && e2e_close_main_window

check "a background window opens" text_window Background
check "a front window that keeps its selection to itself opens" text_window Front --private-selection

# ---- (a) a background window holds PRIMARY, the window in front has no selection: its clipboard is sent ----
check "background: its text is selected and holds PRIMARY" select_all_in "$Background_WID" "$Background_OUT" "words from the background"
check "background: PRIMARY holds its text" wait_for 5 primary_is "words from the background"
prepare_target
sent=$(completions)
copy_text_shortcut
check "nothing selected in front: an AI request is made" one_more_request "$sent"
check "nothing selected in front: the request carries the clipboard's text, not the background's" sent_is "the user clipboard"
check "nothing selected in front: the answer is pasted in front" bash "$E2E/target-window.sh" wait "THE USER CLIPBOARD" 20
check "nothing selected in front: the clipboard is the user's again" clipboard_is_users

# ---- (a) the window in front has a selection of its own, the background holds PRIMARY: the copy
#      keystroke reaches the front window and its selection is sent ----
check "front: its text is selected" select_all_in "$Front_WID" "$Front_OUT" "words in front"
check "front: PRIMARY is still the background's" primary_is "words from the background"
user_clipboard
sent=$(completions)
copy_text_shortcut
check "front selection: an AI request is made" one_more_request "$sent"
check "front selection: the request carries the front window's selection" sent_is "words in front"
check "front selection: the answer is pasted in front" wait_for 20 holds "$Front_OUT" "words in frontWORDS IN FRONT"
check "front selection: the clipboard is the user's again" clipboard_is_users

# ---- the same with no PRIMARY anywhere: the copy keystroke still has to reach the front window ----
kill "${WINDOW_PIDS[0]}" 2>/dev/null
check "the background window is gone and nobody holds PRIMARY" wait_for 10 no_primary
# Typed over its selection, the new words replace the window's text.
check "front again: its text is selected" select_all_in "$Front_WID" "$Front_OUT" "other words in front"
user_clipboard
sent=$(completions)
copy_text_shortcut
check "no PRIMARY: an AI request is made" one_more_request "$sent"
check "no PRIMARY: the request carries the front window's selection" sent_is "other words in front"
check "no PRIMARY: the clipboard is the user's again" clipboard_is_users

# ---- (b) selected in the background, then in front: only the front text is sent ----
check "a new background window opens" text_window Background
check "guard: the background text is selected" select_all_in "$Background_WID" "$Background_OUT" "older words"
check "guard: PRIMARY holds the background text" wait_for 5 primary_is "older words"
prepare_target
xdotool type --delay 30 "newer words"
check "guard: the front text is typed" bash "$E2E/target-window.sh" wait "newer words" 10
xdotool key ctrl+slash
check "guard: PRIMARY moves to the front window" wait_for 5 primary_is "newer words"
sent=$(completions)
copy_text_shortcut
check "guard: an AI request is made" one_more_request "$sent"
check "guard: only the front text is sent" sent_is "newer words"
check "guard: the answer is pasted in front" bash "$E2E/target-window.sh" wait "newer wordsNEWER WORDS" 20
check "guard: the clipboard is the user's again" clipboard_is_users

stop_cleanly() { e2e_stop_app 10; }
check "quits with status 0 on SIGTERM" stop_cleanly
e2e_finish
