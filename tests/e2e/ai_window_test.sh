#!/usr/bin/env bash
# The AI results window, logged in against the backend emulator: text selected in another application and
# Alt+Shift+T (translate to English, shown in the actions dialog) opens "Ordella v<version> AI Actions Dialog"
# with the keyboard focus; the keys move the selection and run an item, Escape closes, Ctrl+Return pastes and
# the window stays; keys typed in other windows do nothing to it; it reopens where it was left.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_session
e2e_fresh_home

LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
cleanup() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    bash "$E2E/target-window.sh" stop >/dev/null 2>&1
    e2e_stop_emulator
    [ -n "${AIWIN_DEBUG:-}" ] && cp "$LOG" "$AIWIN_DEBUG/app_log.txt"
}
trap cleanup EXIT

logged() { grep -aqF -- "$1" "$LOG"; }
log_count() { grep -acF -- "$1" "$LOG"; }

echo "    home: $HOME"
e2e_start_emulator
e2e_start_app
check "the application finishes launching" wait_for 20 logged "applicationDidBecomeActive() - appFinishedLaunching: true"
e2e_login "ai@example.com"
check "logged in" e2e_login_screen_is loggedIn
# The main window alone (the dialog's title starts the same way).
main_only() { xdotool search --onlyvisible --name '^Ordella v[0-9.]*$' 2>/dev/null | head -n 1; }
main_gone() { [ -z "$(main_only)" ]; }
if ! main_gone; then
    xdotool windowactivate --sync "$(main_only)" >/dev/null 2>&1
    xdotool key Escape
    wait_for 10 main_gone
fi

TARGET=$(bash "$E2E/target-window.sh" start) || { echo "FAIL - target window did not start"; exit 1; }
target_in_front() {
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$TARGET" ] &&
        xprop -root _NET_ACTIVE_WINDOW | grep -qi "$(printf '0x%x' "$TARGET")\b"
}
# Puts TEXT into the target window and selects it all (Tk: Control+slash), so it is the PRIMARY selection.
select_in_target() {
    bash "$E2E/target-window.sh" clear >/dev/null
    bash "$E2E/target-window.sh" focus >/dev/null
    wait_for 10 target_in_front || return 1
    xdotool type --delay 30 "$1"
    bash "$E2E/target-window.sh" wait "$1" 10 >/dev/null || return 1
    xdotool key ctrl+slash
    wait_for 5 bash -c "[ \"\$(xclip -o -selection primary 2>/dev/null)\" = '$1' ]"
}

dialog_window() { xdotool search --onlyvisible --name "^Ordella v.* AI Actions Dialog\$" 2>/dev/null | head -n 1; }
dialog_shown() { [ -n "$(dialog_window)" ]; }
dialog_gone() { ! dialog_shown; }
dialog_active() {
    local w
    w=$(dialog_window)
    [ -n "$w" ] && [ "$(xdotool getactivewindow 2>/dev/null)" = "$w" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$w" ]
}
completions() { e2e_journal_count completions; }
translate_en_sent() {
    python3 - "$EMU_DIR/journal.jsonl" <<'PY'
import json, sys
for line in open(sys.argv[1]):
    e = json.loads(line)
    j = e.get("json") or {}
    if e.get("endpoint") == "completions" and j.get("prompt_id") == "translate" and j.get("prompt_param") == "en" \
            and j.get("text", "").strip() == "hello ai" and e.get("verdict") == "ok":
        sys.exit(0)
sys.exit(1)
PY
}
open_dialog() {
    select_in_target "hello ai" || return 1
    local before
    before=$(log_count "intelligenceResultViewControllerWillClose()")
    xdotool key alt+shift+t
    wait_for 20 dialog_shown && wait_for 10 dialog_active
}
geometry() { xwininfo -id "$(dialog_window)" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'; }

check "the target window is the active window" select_in_target "hello ai"
xdotool key alt+shift+t
check "Alt+Shift+T opens the AI Actions Dialog" wait_for 20 dialog_shown
check "the dialog has the keyboard focus" wait_for 10 dialog_active
check "the journal shows the translation to English of the selection" translate_en_sent
[ -n "${AIWIN_DEBUG:-}" ] && cp "$EMU_DIR/journal.jsonl" "$AIWIN_DEBUG/journal.jsonl"
read -r _ _ W H < <(geometry)
check "the dialog is at least 640 x 480 (${W}x${H})" test "$W" -ge 640 -a "$H" -ge 480

# Down ×4: use as is, editor, first built-in prompt, first transform; Right ×2: "start with a lowercase letter".
for key in Down Down Down Down Right Right; do xdotool key "$key"; done
check "the selection moved to the third transform" wait_for 5 bash -c \
    "grep -aF 'IntelligenceResultsView.selectedItemId: ' '$LOG' | tail -n1 | grep -qF '$(printf %s lowercaseFirstChar | md5sum | cut -d' ' -f1)'"
xdotool key Return
check "Return closes the dialog" wait_for 10 dialog_gone
check "the transformed text is pasted into the target window" bash "$E2E/target-window.sh" wait "hello ai hello AI" 15
echo "    target holds: '$(bash "$E2E/target-window.sh" text)'"

check "reopened" open_dialog
SENT=$(completions)
xdotool key Escape
check "Escape closes the dialog" wait_for 10 dialog_gone
check "the target is unchanged" bash "$E2E/target-window.sh" wait "hello ai" 5
check "nothing more was sent" test "$(completions)" = "$SENT"

check "reopened again" open_dialog
xdotool key ctrl+Return
check "Ctrl+Return pastes the text as it is into the target" bash "$E2E/target-window.sh" wait "hello aiHELLO AI" 15
check "the dialog stays open" dialog_shown

# Keys typed in another window are that window's own.
SELECTIONS=$(log_count "IntelligenceResultsView.selectedItemId: ")
SENT=$(completions)
bash "$E2E/target-window.sh" focus >/dev/null
wait_for 10 target_in_front
# A typed letter arriving in the target shows the keys before it were handled (in order) too.
xdotool key Down Right Escape x
wait_for 10 bash -c "bash '$E2E/target-window.sh' text | grep -q x"
check "keys typed in the target window leave the dialog open" dialog_shown
check "...and its selection unchanged" test "$(log_count 'IntelligenceResultsView.selectedItemId: ')" = "$SELECTIONS"
"$ORDELLA_BIN" >/dev/null 2>&1 # a second launch shows the main window
check "the main window opens" wait_for 15 bash -c '[ -n "$(xdotool search --onlyvisible --name "^Ordella v[0-9.]*\$" 2>/dev/null)" ]'
MAIN=$(main_only)
main_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$MAIN" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$MAIN" ]; }
xdotool windowactivate --sync "$MAIN" >/dev/null 2>&1
check "the main window is the active window" wait_for 10 main_active
# Escape closes the main window: once it is gone, the keys before it were handled too.
xdotool key Down Right Return Escape
check "the main window closes on its Escape" wait_for 10 main_gone
check "keys typed in the main window leave the dialog open" dialog_shown
check "...its selection unchanged and nothing sent" test "$(log_count 'IntelligenceResultsView.selectedItemId: ')" = "$SELECTIONS" -a "$(completions)" = "$SENT"

# Moved, resized, closed and reopened: the same geometry.
DIALOG=$(dialog_window)
xdotool windowactivate --sync "$DIALOG" >/dev/null 2>&1
xdotool windowsize --sync "$DIALOG" 900 640
xdotool windowmove --sync "$DIALOG" 210 150
wait_for 5 bash -c "[ \"\$(xwininfo -id $DIALOG | awk '/Width:/ { print \$2 }')\" = 900 ]"
BEFORE=$(geometry)
echo "    geometry before closing: $BEFORE"
xdotool windowactivate --sync "$DIALOG" >/dev/null 2>&1
wait_for 10 dialog_active
xdotool key Escape
check "closed" wait_for 10 dialog_gone
check "the frame is saved" wait_for 5 logged "handleWindowClose() - saving IntelligenceResults window frame as "
check "reopened once more" open_dialog
AFTER=$(geometry)
echo "    geometry after reopening: $AFTER"
check "the same geometry" test "$BEFORE" = "$AFTER"
xdotool key Escape
wait_for 10 dialog_gone

# A stored frame on no present screen opens fully visible.
e2e_stop_app 10 >/dev/null
CONF=$(grep -rlF intelligenceResultsViewFrame "$XDG_CONFIG_HOME" | head -n 1)
python3 - "$CONF" <<'PY'
import re, sys
path = sys.argv[1]
text = open(path).read()
# Move the saved frame far beyond the screen: its x becomes 7000.
text, n = re.subn(r"(intelligenceResultsViewFrame=\"?\[\[)-?[0-9.]+", r"\g<1>7000", text)
assert n == 1, "no stored frame to move"
open(path, "w").write(text)
PY
grep -F intelligenceResultsViewFrame "$CONF" | sed 's/^/    stored: /'
e2e_start_app
check "the application restarts" wait_for 20 bash -c "[ \$(grep -acF 'appFinishedLaunching: true' '$LOG') -ge 2 ]"
check "the dialog opens" open_dialog
read -r X Y W H < <(geometry)
read -r SW SH < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
echo "    geometry: $X $Y $W $H on ${SW}x${SH}"
check "...fully on the screen" test "$X" -ge 0 -a "$Y" -ge 0 -a $((X + W)) -le "$SW" -a $((Y + H)) -le "$SH"
xdotool key Escape
wait_for 10 dialog_gone

e2e_stop_app 10
rc=$?
check "the application quits cleanly" test "$rc" -eq 0
echo "$PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
