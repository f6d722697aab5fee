#!/usr/bin/env bash
# Global shortcuts on the desktop, driven from outside with xdotool while other clients' windows are
# in front: the default set on first start, a combination (Alt+S), right Alt alone, an unbound key,
# the recorder field (record, refuse, escape) and mouse-button rows (middle and back), with the
# right button left to the windows, and a stopped process that must not freeze the keyboard.
# (Idle wake-ups are measured in bench/InputEventBench.cpp, not asserted here.)
#
# The shortcuts run in the input tests' harness (HotkeyHarness in tests/input), which sets the hot-key
# subsystem up as the application does on first start and logs every action it fires.
set -u
. "$(dirname "$0")/lib.sh"
e2e_require_session
e2e_fresh_home

HARNESS_BIN="${ORDELLA_BUILD_DIR:-}/tests/ordella_input_tests"
if [ ! -x "$HARNESS_BIN" ]; then
    echo "SKIP: $HARNESS_BIN not built"
    exit 77
fi

HARNESS_PID=""
XEV_PID=""
cleanup() {
    [ -n "$HARNESS_PID" ] && kill "$HARNESS_PID" 2>/dev/null && wait "$HARNESS_PID" 2>/dev/null
    [ -n "$XEV_PID" ] && kill "$XEV_PID" 2>/dev/null && wait "$XEV_PID" 2>/dev/null
    bash "$E2E/target-window.sh" stop >/dev/null 2>&1
}
trap cleanup EXIT

# --- the other clients' windows and the shortcuts ---------------------------------------------------
bash "$E2E/target-window.sh" start >/dev/null || { echo "FAIL - target window did not start"; exit 1; }

READY="$HOME/harness.ready"
ORDELLA_HARNESS_READY="$READY" "$HARNESS_BIN" --gtest_also_run_disabled_tests --gtest_filter='HotkeyHarness.*' \
    >"$HOME/harness.out" 2>&1 &
HARNESS_PID=$!
check "the shortcuts are set up" wait_for 20 test -s "$READY"
[ -s "$READY" ] || { tail -n 30 "$HOME/harness.out"; exit 1; }
LOG=$(awk '/^LOG/ { print $2 }' "$READY")
read -r FX FY FW FH < <(awk '/^FIELD/ { print $2, $3, $4, $5 }' "$READY")

# count PATTERN: lines of the log holding the fixed text.
count() { grep -aFc -- "$1" "$LOG" 2>/dev/null || true; }
# Waits until the log holds the text more often than $2 times.
logged_more() { local want=$(($2 + 1)); wait_for 5 bash -c "[ \$(grep -aFc -- \"\$1\" \"$LOG\") -ge $want ]" _ "$1"; }
target_text() { bash "$E2E/target-window.sh" text; }
focus_target() { bash "$E2E/target-window.sh" focus >/dev/null; }
click_field() {
    xdotool mousemove $((FX + 20)) $((FY + FH / 2)) click "${1:-1}"
    sleep 0.3
}
# Types a marker into the target: once it arrives, every earlier key has been delivered.
settle_target() {
    focus_target
    xdotool type --delay 50 "$1"
    bash "$E2E/target-window.sh" wait "$2" 5 >/dev/null 2>&1
}

check "the default set is made on first start" grep -aqF "setup() - no shortcuts configured, creating default set" "$LOG"
check "the combinations are registered" grep -aqF "KeyboardShortcutManager.setup() - setup completed" "$LOG"

# --- Alt+S: its row fires down and up, no "s" reaches the window -------------------------------------
focus_target
bash "$E2E/target-window.sh" clear
down=$(count "handleRecording recordAndProcessWithAI ⌥S")
up=$(count "handleRecordingKeyUp recordAndProcessWithAI ⌥S")
xdotool key alt+s
check "Alt+S fires its row's key-down" logged_more "handleRecording recordAndProcessWithAI ⌥S" "$down"
check "Alt+S fires its row's key-up" logged_more "handleRecordingKeyUp recordAndProcessWithAI ⌥S" "$up"
settle_target "x" "x"
check "no s reaches the window" test "$(target_text)" = "x"

# --- an unbound key reaches the window untouched -------------------------------------------------------
bash "$E2E/target-window.sh" clear
fired=$(count "executeActionForKeyCode")
actions=$(count "keyDownAction")
xdotool type --delay 50 "hello"
check "unbound keys reach the window" bash "$E2E/target-window.sh" wait "hello" 5
check "unbound keys fire nothing and are not logged" test "$(count executeActionForKeyCode)$(count keyDownAction)" = "$fired$actions"

# --- right Alt alone: the dictation row fires and the key still reaches the window --------------------
stdbuf -oL xev -geometry 400x300+1000+150 -name OrdellaXev -event keyboard -event button >"$HOME/xev.out" 2>&1 &
XEV_PID=$!
XEV_WIN=""
for _ in $(seq 100); do
    XEV_WIN=$(xdotool search --onlyvisible --name '^OrdellaXev$' 2>/dev/null | head -n1)
    [ -n "$XEV_WIN" ] && break
    sleep 0.1
done
# Activates a window and waits until it has the keyboard focus.
focus_window() {
    local i
    for i in $(seq 50); do
        xdotool windowactivate --sync "$1" >/dev/null 2>&1
        xdotool windowfocus --sync "$1" >/dev/null 2>&1
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
check "xev's window is in front" focus_window "$XEV_WIN"
down=$(count "handleRecording recordAndTranscribe ⌥")
up=$(count "handleRecordingKeyUp recordAndTranscribe ⌥")
# By key code: "xdotool keydown Alt_R" would press Alt_L first (see the e2e README).
XK_ALT_R=$(xmodmap -pke | awk '$4 == "Alt_R" { print $2 }' | head -n1)
xdotool keydown "${XK_ALT_R:-108}"
sleep 0.2
xdotool keyup "${XK_ALT_R:-108}"
check "right Alt fires the dictation row on press" logged_more "handleRecording recordAndTranscribe ⌥" "$down"
check "right Alt fires the dictation row on release" logged_more "handleRecordingKeyUp recordAndTranscribe ⌥" "$up"
check "the right Alt press still reaches the window" wait_for 5 grep -q "keycode 108 (keysym 0xffea, Alt_R)" "$HOME/xev.out"
check "so does its release" wait_for 5 bash -c "grep -A2 '^KeyRelease' '$HOME/xev.out' | grep -q 'Alt_R'"

# --- a stopped process freezes nothing ------------------------------------------------------------------
# Stopped (or hung), the shortcuts' process cannot answer the X server: a bound combination and an
# unbound key are pressed, and typing into the other window goes on. Woken again, the binding works.
focus_target
bash "$E2E/target-window.sh" clear
kill -STOP "$HARNESS_PID"
xdotool key alt+s
xdotool key F7
typed_at=$(date +%s%N)
xdotool type --delay 20 "still typing"
check "typing reaches the other window while the process is stopped" \
    bash "$E2E/target-window.sh" wait "still typing" 5
echo "     (the typed text was in the window $(( ($(date +%s%N) - typed_at) / 1000000 )) ms after typing began)"
down=$(count "handleRecording recordAndProcessWithAI ⌥S")
kill -CONT "$HARNESS_PID"
check "the press made while stopped is handled once woken" logged_more "handleRecording recordAndProcessWithAI ⌥S" "$down"
down=$(count "handleRecording recordAndProcessWithAI ⌥S")
xdotool key alt+s
check "after SIGCONT the bound combination fires again" logged_more "handleRecording recordAndProcessWithAI ⌥S" "$down"
bash "$E2E/target-window.sh" clear
settle_target "z" "z"
check "and still keeps its key from the window" test "$(target_text)" = "z"

# --- the recorder field ---------------------------------------------------------------------------------
click_field
xdotool key ctrl+alt+s
check "the field shows Control+Alt+S as ⌃+⌥+S" wait_for 5 grep -aqF "field shows: ⌃+⌥+S" "$LOG"
xdotool key Return
check "the field stores ⌃⌥S" wait_for 5 grep -aqF "field shows: ⌃⌥S" "$LOG"
check "recording ended" wait_for 5 bash -c "grep -aF 'HotkeyHarness - recording:' '$LOG' | tail -n1 | grep -q false"
focus_target
bash "$E2E/target-window.sh" clear
down=$(count "handleRecording recordAndTranscribe ⌃⌥S")
xdotool key ctrl+alt+s
check "the recorded binding fires globally" logged_more "handleRecording recordAndTranscribe ⌃⌥S" "$down"
settle_target "y" "y"
check "and keeps its key from the window" test "$(target_text)" = "y"

# refusal TEXT KEYS...: records KEYS in the field, then waits for the log's TEXT and the old text shown again.
refusal() {
    local text=$1 before shown
    shift
    before=$(count "$text")
    shown=$(count "field shows: ⌃⌥S")
    click_field
    "$@"
    logged_more "$text" "$before" && logged_more "field shows: ⌃⌥S" "$shown"
}
modifiers_alone() {
    xdotool keydown ctrl keydown alt
    sleep 0.1
    xdotool keyup alt keyup ctrl
    xdotool key Return
}
check "another row's binding is refused and the old text comes back" \
    refusal "currentStringIsDuplicateShortcutString() == true" xdotool key alt+s Return
check "modifiers alone are refused and the old text comes back" \
    refusal "currentStringOnlyHasMultipleModifiers()" modifiers_alone
check "Escape restores the old text" refusal "actionForEscapeKey()" xdotool key shift+x Escape
bash "$E2E/target-window.sh" clear
settle_target "back" "back"
check "the keyboard is given back after every way out" test "$(target_text)" = "back"
click_field
xdotool mousemove 300 300 click 1 # a click in the other application's window
sleep 0.3
bash "$E2E/target-window.sh" clear
settle_target "free" "free"
check "a click elsewhere ends recording and gives the keyboard back" test "$(target_text)" = "free"

# --- mouse rows: middle and back buttons fire from any window, the right button is left alone -------------
read -r XX XY < <(xdotool getwindowgeometry "$XEV_WIN" | awk '/Position/ { split($2, p, ","); print p[1], p[2] }')
# Another application in front (shortcuts act globally) and the pointer over its window.
over_xev() {
    focus_window "$XEV_WIN"
    xdotool mousemove $((XX + 150)) $((XY + 120))
    sleep 0.3
}
xev_buttons() { grep -c "button $1, same_screen" "$HOME/xev.out"; }
for pair in "2:Mouse 2" "8:Mouse 3"; do
    xbutton=${pair%%:*}
    text=${pair#*:}
    click_field
    click_field "$xbutton"
    xdotool key Return
    check "the recorder binds the button as $text" wait_for 5 grep -aqF "field shows: $text" "$LOG"
    sleep 0.5
    over_xev
    seen=$(xev_buttons "$xbutton")
    down=$(count "handleRecording recordAndTranscribe $text")
    up=$(count "handleRecordingKeyUp recordAndTranscribe $text")
    xdotool click "$xbutton"
    check "$text fires its row's key-down from another window" logged_more "handleRecording recordAndTranscribe $text" "$down"
    check "$text fires its row's key-up" logged_more "handleRecordingKeyUp recordAndTranscribe $text" "$up"
    sleep 0.3
    check "the $text click does not reach the window" test "$(xev_buttons "$xbutton")" = "$seen"
done
seen=$(xev_buttons 3)
over_xev
xdotool click 3
check "right clicks reach the window while no row holds the right button" wait_for 5 bash -c "[ \$(grep -c 'button 3, same_screen' '$HOME/xev.out') -gt $seen ]"

# The middle button, now unbound, reaches the window again.
seen=$(xev_buttons 2)
xdotool click 2
check "an unbound middle click reaches the window" wait_for 5 bash -c "[ \$(grep -c 'button 2, same_screen' '$HOME/xev.out') -gt $seen ]"

if [ "$FAILED" -ne 0 ]; then
    echo "--- harness log ---"
    grep -a "HotkeyHarness\|WARNING\|ERROR\|executeAction" "$LOG" | tail -n 40
    echo "--- xev ---"
    grep -E "^[A-Z][a-zA-Z]+ event|keycode|button" "$HOME/xev.out" | head -n 20
fi
e2e_finish
