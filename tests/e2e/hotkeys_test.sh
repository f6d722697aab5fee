#!/usr/bin/env bash
# Global shortcuts of the running application, driven from outside with xdotool while other clients'
# windows are in front, and judged by what a user sees: the default set listed in the main window on
# first start; right Alt held brings the recording overlay and its release takes it away; a bound
# combination (Alt+S held records, Alt+H shows the history) keeps its key from the window in front;
# unbound keys reach it untouched; the main window's recorder field records a new combination that
# works at once, refuses another row's combination and modifiers alone, gives up on Escape and on a
# click elsewhere, and gives the keyboard back each time; mouse rows (middle and back buttons) record
# while held and keep their clicks from the window below while the right button still reaches it; and
# a stopped application does not freeze the keyboard of the other clients.
#
# Every recording here is shorter than the transcribe threshold (set to ten minutes), so each one ends
# quietly as too short: no upload, no toast over the windows. The fields are read over the
# accessibility bus, the overlays and windows from the X server, the keys that arrive from the target
# window and from xev. The input tests' harness is no longer needed: everything it showed, the
# application shows. (Idle wake-ups are measured in bench/InputEventBench.cpp, not asserted here.)
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_accessibility
e2e_fresh_home
HERE=$(cd "$(dirname "$0")" && pwd)
LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
DB="$XDG_DATA_HOME/Ordella/Persistence.sqlite"
XEV_PID=""
cleanup() {
    [ -n "$ORDELLA_PID" ] && kill -CONT "$ORDELLA_PID" 2>/dev/null && e2e_stop_app 5 >/dev/null 2>&1
    [ -n "$XEV_PID" ] && kill "$XEV_PID" 2>/dev/null && wait "$XEV_PID" 2>/dev/null
    bash "$E2E/target-window.sh" stop >/dev/null 2>&1
    e2e_release_stuck_keys
}
trap cleanup EXIT

count() { grep -acF -- "$1" "$LOG" 2>/dev/null || true; }
# more_than N TEXT: the log holds the text more than N times.
more_than() { [ "$(count "$2")" -gt "$1" ]; }
sql() {
    /usr/bin/python3 - "$DB" "$1" <<'PY'
import sqlite3, sys
c = sqlite3.connect(sys.argv[1], timeout=10)
print("\n".join("|".join("" if v is None else str(v) for v in row) for row in c.execute(sys.argv[2]).fetchall()))
PY
}

# --- the recorder fields of the main window (over the accessibility bus) -----------------------------
fields() { /usr/bin/python3 "$HERE/helpers/shortcut_fields.py"; }
field_texts() { fields | cut -f2 | tr '\n' '|'; }
# field_line TEXT: the line of the first field showing the text ("" for the blank row).
field_line() { fields | awk -F'\t' -v t="$1" '$2 == t { print; found = 1; exit } END { exit !found }'; }
field_shows() { field_line "$1" >/dev/null; }
# fields_are "TEXT|TEXT|...|": the texts of all fields, each followed by "|" (texts hold spaces: "Right Alt").
fields_are() { [ "$(field_texts)" = "$1" ]; }
# reveal_field TEXT: scrolls the list (the wheel over a field in view) until the field is in view; prints "x y".
reveal_field() {
    local i all line x y h in_view top bottom vx vy steps
    for ((i = 0; i < 10; i++)); do
        all=$(fields)
        line=$(awk -F'\t' -v t="$1" '$2 == t { split($1, p, " "); split($4, v, " ")
            print p[1], p[2], p[4], $3, v[1], v[2]; found = 1; exit } END { exit !found }' <<<"$all") || return 1
        read -r x y h in_view top bottom <<<"$line"
        [ "$in_view" = 1 ] && echo "$x $y" && return 0
        read -r vx vy < <(awk -F'\t' '$3 == 1 { split($1, p, " "); print p[1], p[2]; exit }' <<<"$all") || return 1
        # One wheel step moves the list by three lines of 20 pixels.
        if [ "$y" -gt "$vy" ]; then
            steps=$(((y + h / 2 - bottom) / 60 + 1))
            xdotool mousemove "$vx" "$vy" click --repeat "$steps" --delay 20 5
        else
            steps=$(((top - y + h / 2) / 60 + 1))
            xdotool mousemove "$vx" "$vy" click --repeat "$steps" --delay 20 4
        fi
    done
    return 1
}
click_field() {
    local at
    at=$(reveal_field "$1") || return 1
    set -- $at "${2:-1}"
    xdotool mousemove "$1" "$2" click "$3"
}

# --- what is on screen ----------------------------------------------------------------------------------
# The sides of the mapped overlay windows, one a line: the floating button is 48, the recording overlay 112.
overlay_sides() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Ordella overlay$' 2>/dev/null); do
        xdotool getwindowgeometry --shell "$w" | awk -F= '$1 == "WIDTH" { print $2 }'
    done
}
recording_overlay_shown() { overlay_sides | grep -qx 112; }
recording_overlay_gone() { ! recording_overlay_shown; }
history_tab_shown() { /usr/bin/python3 "$HERE/atspi_find.py" "list item" --prefix "🕒" --selected >/dev/null; }
target_text() { bash "$E2E/target-window.sh" text; }
# in_front WINDOW: gives it the keyboard focus and waits until the window manager also has it as the
# active window, which is what tells the application that another application is in front.
active_is() { xprop -root _NET_ACTIVE_WINDOW | grep -qi "$(printf '0x%x' "$1")\b"; }
in_front() { e2e_focus_window "$1" && wait_for 10 active_is "$1"; }
# Types a marker into the target: once it arrives, every key pressed before it has been delivered.
settle_target() {
    in_front "$TARGET"
    xdotool type --delay 50 "$1"
    bash "$E2E/target-window.sh" wait "$1" 10 >/dev/null 2>&1
}
target_got_only() { settle_target "$1" && [ "$(target_text)" = "$1" ]; }

# holds_recording PRESS... -- RELEASE...: the press brings the recording overlay, the release takes it
# away, and the recording ends (too short, so quietly). The next shortcut then finds the app idle.
holds_recording() {
    local press=() discarded
    while [ "$1" != -- ]; do press+=("$1"); shift; done
    shift
    discarded=$(count "recording too short")
    "${press[@]}"
    if ! wait_for 10 recording_overlay_shown; then
        "$@"
        echo "    no recording overlay while held"
        return 1
    fi
    "$@"
    wait_for 10 recording_overlay_gone || { echo "    the recording overlay stayed after the release"; return 1; }
    wait_for 10 more_than "$discarded" "recording too short" || { echo "    the recording did not end"; return 1; }
}

# --- first start: the default set in the main window ------------------------------------------------------
mkdir -p "$XDG_CONFIG_HOME/Ordella"
printf '[General]\nminimumRecordingDuration=600000\n' >"$XDG_CONFIG_HOME/Ordella/Ordella.conf"
xdotool mousemove 100 100
e2e_start_app
check "the application finishes launching" wait_for 30 e2e_log_has "applicationDidBecomeActive() - appFinishedLaunching: true"
check "the main window shows" wait_for 20 e2e_main_window
check "a microphone is chosen" wait_for 10 e2e_log_has "selectOptimalInputDevice() - selected mic: "
DEFAULTS="Right Alt|Alt+S|Alt+Shift+S|Alt+W|Alt+Shift+W|Alt+L|Alt+Shift+L|Alt+U|Alt+Shift+U|Ctrl+Alt+U|Alt+T|Alt+Shift+T|Alt+H|"
check "the main window lists the default set and a blank row" wait_for 20 fields_are "${DEFAULTS}|"
check "the main window closes on Escape" e2e_close_main_window

# --- the other clients' windows: a text window and xev (keys and buttons it receives) --------------------
TARGET=$(bash "$E2E/target-window.sh" start) || { echo "FAIL - target window did not start"; exit 1; }
stdbuf -oL xev -geometry 400x300+1300+100 -name OrdellaXev -event keyboard -event button >"$HOME/xev.out" 2>&1 &
XEV_PID=$!
check "xev's window is mapped" wait_for 10 xdotool search --onlyvisible --name '^OrdellaXev$'
XEV_WIN=$(xdotool search --onlyvisible --name '^OrdellaXev$' | head -n1)
read -r XX XY < <(xdotool getwindowgeometry --shell "$XEV_WIN" | awk -F= '$1 == "X" { x = $2 } $1 == "Y" { y = $2 } END { print x, y }')
xev_lines() { grep -c -- "$1" "$HOME/xev.out" 2>/dev/null || true; }
xev_saw_more() { [ "$(xev_lines "$2")" -gt "$1" ]; }

# --- right Alt held over another application records; the key still reaches it ------------------------------
# By key code: "xdotool keydown Alt_R" would press Alt_L first (see the e2e README).
XK_ALT_R=$(xmodmap -pke | awk '$4 == "Alt_R" { print $2 }' | head -n1)
XK_ALT_R=${XK_ALT_R:-108}
check "xev's window is in front" in_front "$XEV_WIN"
check "right Alt held shows the recording overlay, its release ends the recording" \
    holds_recording xdotool keydown "$XK_ALT_R" -- xdotool keyup "$XK_ALT_R"
check "the right Alt press still reaches the window" wait_for 5 grep -q "keycode $XK_ALT_R (keysym 0xffea, Alt_R)" "$HOME/xev.out"
check "so does its release" wait_for 5 bash -c "grep -A2 '^KeyRelease' '$HOME/xev.out' | grep -q 'Alt_R'"

# --- bound combinations fire and keep their keys from the window in front ------------------------------------
check "the target window is in front" in_front "$TARGET"
bash "$E2E/target-window.sh" clear
check "Alt+S held shows the recording overlay, its release ends the recording" \
    holds_recording xdotool keydown alt+s -- xdotool keyup alt+s
check "no s reaches the window" target_got_only "x"
bash "$E2E/target-window.sh" clear
xdotool key alt+h
check "Alt+H shows the history in the main window" wait_for 15 history_tab_shown
e2e_close_main_window
check "no h reaches the window" target_got_only "x"

# --- unbound keys reach the window untouched and start nothing --------------------------------------------
bash "$E2E/target-window.sh" clear
records=$(count "record() - requestID: ")
xdotool type --delay 50 "hello"
check "unbound keys reach the window" bash "$E2E/target-window.sh" wait "hello" 10
sleep 1 # a recording started by one of them would be logged by now
check "and start no recording" test "$(count "record() - requestID: ")" = "$records"

# --- a stopped application freezes nothing ------------------------------------------------------------------
# Stopped (or hung), the application cannot answer the X server: a bound combination and an unbound key
# are pressed, and typing into the other window goes on. Woken again, the bindings work.
bash "$E2E/target-window.sh" clear
records=$(count "record() - requestID: ")
discarded=$(count "recording too short")
kill -STOP "$ORDELLA_PID"
xdotool key alt+s
xdotool key F7
xdotool type --delay 20 "still typing"
check "typing reaches the other window while the application is stopped" \
    bash "$E2E/target-window.sh" wait "still typing" 10
kill -CONT "$ORDELLA_PID"
check "the Alt+S pressed while stopped records once woken" wait_for 10 more_than "$records" "record() - requestID: "
check "and its release, made while stopped too, ends that recording" wait_for 10 more_than "$discarded" "recording too short"
check "after SIGCONT Alt+S held records again" holds_recording xdotool keydown alt+s -- xdotool keyup alt+s
bash "$E2E/target-window.sh" clear
check "and still keeps its key from the window" target_got_only "z"

# Opens the main window and shows its Main tab, where the shortcut rows are.
open_main_tab() {
    local at
    e2e_open_main_window || return 1
    at=$(/usr/bin/python3 "$HERE/helpers/atspi_state.py" find "list item" "🏠" --prefix) || return 1
    set -- $at
    xdotool mousemove "$1" "$2" click 1
    wait_for 10 field_shows "Alt+S"
}

# --- the recorder field: records a new combination that works at once ---------------------------------------
check "the main window opens again at its Main tab" open_main_tab
click_field ""
check "a click on the blank row's field starts recording" wait_for 10 e2e_log_has "EventTapManager.isRecording{}"
xdotool key ctrl+alt+s
check "the field shows Control+Alt+S as Ctrl+Alt+S while recording" wait_for 10 field_shows "Ctrl+Alt+S"
xdotool key Return
check "Return stores it: the field shows Ctrl+Alt+S" wait_for 10 field_shows "Ctrl+Alt+S"
check "the store holds the row" test "$(sql "select count(*) from UserShortcut where shortcutString = '⌃⌥S'")" = 1
check "a new blank row follows it" wait_for 10 fields_are "${DEFAULTS}Ctrl+Alt+S||"

# refusal LOGGED KEYS...: a click on the Ctrl+Alt+S field, the keys, then the log's line and the old text shown again.
refusal() {
    local logged=$1 before
    shift
    before=$(count "$logged")
    click_field "Ctrl+Alt+S" || return 1
    "$@"
    wait_for 10 more_than "$before" "$logged" && wait_for 10 field_shows "Ctrl+Alt+S"
}
modifiers_alone() {
    xdotool keydown ctrl keydown alt
    xdotool keyup alt keyup ctrl
    xdotool key Return
}
click_in_xev() { xdotool mousemove $((XX + 200)) $((XY + 150)) click 1; }
check "another row's combination (Alt+S) is refused and the old text comes back" \
    refusal "currentStringIsDuplicateShortcutString() == true" xdotool key alt+s Return
check "modifiers alone are refused and the old text comes back" \
    refusal "currentStringOnlyHasMultipleModifiers()" modifiers_alone
check "Escape gives up and the old text comes back" refusal "actionForEscapeKey()" xdotool key shift+x Escape
check "a click in another application's window gives up and the old text comes back" \
    refusal "stopRecording() - unchanged" click_in_xev
check "the store still holds ⌃⌥S and one ⌥S" test \
    "$(sql "select count(*) from UserShortcut where shortcutString in ('⌃⌥S', '⌥S') group by shortcutString" | tr '\n' ' ')" = "1 1 "
check "the main window closes" e2e_close_main_window
bash "$E2E/target-window.sh" clear
check "the keyboard is given back to the other window" target_got_only "back"
bash "$E2E/target-window.sh" clear
check "Control+Alt+S held records from another window" \
    holds_recording xdotool keydown ctrl+alt+s -- xdotool keyup ctrl+alt+s
check "and keeps its key from the window" target_got_only "y"

# --- mouse rows: middle and back buttons record from any window, the right button is left alone -------------
# Another application in front and the pointer over its window.
over_xev() {
    in_front "$XEV_WIN" && xdotool mousemove $((XX + 200)) $((XY + 150))
}
# bind_button OLD-TEXT BUTTON NEW-TEXT: records the button in the field showing OLD-TEXT.
bind_button() {
    local at recordings
    open_main_tab || return 1
    at=$(reveal_field "$1") || return 1
    set -- "$@" $at
    recordings=$(count "EventTapManager.isRecording{}")
    xdotool mousemove "$4" "$5" click 1
    wait_for 10 more_than "$recordings" "EventTapManager.isRecording{}" || return 1
    xdotool click "$2"
    xdotool key Return
    wait_for 10 field_shows "$3" || return 1
    e2e_close_main_window
}
# kept_from_xev BUTTON N: a right click reaches xev, and (events arrive in order) xev still saw the button N times.
kept_from_xev() {
    local rights
    rights=$(xev_lines "button 3, same_screen")
    xdotool click 3
    wait_for 5 xev_saw_more "$rights" "button 3, same_screen" && [ "$(xev_lines "button $1, same_screen")" = "$2" ]
}
bound=""
for row in "2 Mouse 2" "8 Mouse 3"; do
    button=${row%% *}
    text=${row#* }
    check "the recorder binds button $button as $text" bind_button "$bound" "$button" "$text"
    bound=$text
    over_xev
    presses=$(xev_lines "button $button, same_screen")
    check "$text held over xev records, its release ends the recording" \
        holds_recording xdotool mousedown "$button" -- xdotool mouseup "$button"
    check "a right click reaches the window, and the $text click before it did not" kept_from_xev "$button" "$presses"
done
# The middle button, now unbound, reaches the window again.
presses=$(xev_lines "button 2, same_screen")
xdotool click 2
check "an unbound middle click reaches the window" wait_for 5 xev_saw_more "$presses" "button 2, same_screen"

if [ "$FAILED" -ne 0 ]; then
    echo "--- fields: $(field_texts)"
    echo "--- log ---"
    grep -a "WARNING\|ERROR\|stopRecording\|record()\|too short" "$LOG" | tail -n 40
fi
e2e_finish
