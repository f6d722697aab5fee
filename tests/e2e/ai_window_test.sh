#!/usr/bin/env bash
# The AI results window, logged in against the backend emulator: text selected in another application and
# Alt+Shift+T (translate to English, shown in the actions dialog) opens "Ordella v<version> AI Actions Dialog"
# with the keyboard focus; the keys move the selection and run an item, Escape closes, Ctrl+Return pastes and
# the window stays; keys typed in other windows do nothing to it; it reopens where it was left, and fully on
# the screen when its stored frame is on none. A preset typed in the AI tab is stored once the pointer leaves
# the pane, shows in the dialog's Custom section and runs only on the AI server that lists its model.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_session
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || e2e_skip "python3-pyatspi is not installed"
e2e_fresh_home

# The AI tab's editors are found through the accessibility bus.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
HERE=$(cd "$(dirname "$0")" && pwd)
LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
DB="$XDG_DATA_HOME/Ordella/Persistence.sqlite"
cleanup() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    bash "$E2E/target-window.sh" stop >/dev/null 2>&1
    if [ -n "${AIWIN_DEBUG:-}" ]; then
        cp "$LOG" "$AIWIN_DEBUG/app_log.txt"
        cp "$EMU_DIR/journal.jsonl" "$AIWIN_DEBUG/journal.jsonl"
    fi
    e2e_stop_emulator
}
trap cleanup EXIT

logged() { grep -aqF -- "$1" "$LOG"; }
log_count() { grep -acF -- "$1" "$LOG"; }

# A launch brings its main window to the front once the tray icon is in place: keys typed into another
# window before that would end up in it. Waits for it and closes it.
settle_launch() {
    wait_for 40 e2e_main_window && e2e_close_main_window
}

# ai-1 does not serve the completion model, ai-2 serves every model.
cat >"$HOME/scenario.json" <<'JSON'
{"ai_servers": [{"name": "ai-1", "models": ["emulator-fast"]}, {"name": "ai-2"}]}
JSON
echo "    home: $HOME"
e2e_start_emulator --scenario "$HOME/scenario.json"
e2e_start_app
check "the application finishes launching with its main window" wait_for 40 e2e_main_window
e2e_login "ai@example.com"
check "logged in" e2e_login_screen_is loggedIn
e2e_close_main_window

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
sleep 3 # a request sent on Escape would have reached the emulator by now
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
check "the main window opens" e2e_open_main_window
MAIN=$(e2e_main_window)
main_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$MAIN" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$MAIN" ]; }
xdotool windowactivate --sync "$MAIN" >/dev/null 2>&1
check "the main window is the active window" wait_for 10 main_active
# Escape closes the main window: once it is gone, the keys before it were handled too.
xdotool key Down Right Return Escape
check "the main window closes on its Escape" wait_for 10 e2e_main_window_gone
check "keys typed in the main window leave the dialog open" dialog_shown
check "...its selection unchanged and nothing sent" test "$(log_count 'IntelligenceResultsView.selectedItemId: ')" = "$SELECTIONS" -a "$(completions)" = "$SENT"

# Moved, resized, closed and reopened: the same geometry.
DIALOG=$(dialog_window)
xdotool windowactivate --sync "$DIALOG" >/dev/null 2>&1
xdotool windowsize --sync "$DIALOG" 900 640
xdotool windowmove --sync "$DIALOG" 210 150
geometry_is() { [ "$(geometry)" = "$1" ]; }
check "moved and resized" wait_for 10 geometry_is "210 150 900 640"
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

# A preset typed in the AI tab, its model chosen, is stored once the pointer leaves the pane.
wfind() { /usr/bin/python3 "$HERE/atspi_find.py" "$@"; }
shown() { wfind "$@" >/dev/null; }
not() { ! "$@"; }
# The first preset's editors (a fresh store has only the one the pane adds).
TITLE_HELP="Set a title for your preset"
PROMPT_HELP="Initial instruction to set the tone, style, or role for the AI, guiding how it interacts with given text — generate response, write content, or answer question."
MODEL_HELP="Select a completion model for your preset"
preset_rows() {
    /usr/bin/python3 - "$DB" <<'PY'
import sqlite3, sys
db = sqlite3.connect("file:%s?mode=ro" % sys.argv[1], uri=True, timeout=2)
query = """select coalesce(title, '-'), coalesce(prompt, '-'), coalesce(model, '-') from IntelligencePreset
           order by "order" """
for row in db.execute(query):
    print("|".join(row))
PY
}
preset_stored() { preset_rows | grep -qxF "$1"; }
type_into() {
    wait_for 10 click text --prefix "" 0 --desc "$1" || return 1
    xdotool type --delay 50 "$2"
}
check "the main window opens" e2e_open_main_window
# The accessibility tree of a window shown again catches up a little later.
check "the AI tab opens" wait_for 15 click "list item" --prefix "🤖"
check "...with a blank preset" wait_for 15 shown text --prefix "" 0 --desc "$TITLE_HELP"
type_into "$TITLE_HELP" "Pirate"
# The menu is a popup of ours that the accessibility bus does not list: an override-redirect window wider
# than the tray icon, other than a tooltip. The completion model is its only entry (the other model lacks
# completion).
popup_open() {
    local w
    for w in $(xdotool search --onlyvisible --class ordella 2>/dev/null); do
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q TOOLTIP && continue
        xwininfo -id "$w" 2>/dev/null | awk '/Override Redirect State: yes/ { o = 1 } /Width:/ { w = $2 }
            END { exit !(o && w > 60) }' && return 0
    done
    return 1
}
wait_for 10 click "push button" --prefix "" 0 --desc "$MODEL_HELP"
check "the model menu opens" wait_for 10 popup_open
xdotool key Down Return
check "...and closes on the choice" wait_for 10 not popup_open
check "the chosen model is shown" wait_for 10 shown "push button" "Emulator Standard" 0 --desc "$MODEL_HELP"
type_into "$PROMPT_HELP" "Talk like a pirate."
sleep 2 # a prompt stored while typing would be in the store by now
check "typing alone stores no prompt" not preset_stored "Pirate|Talk like a pirate.|emulator-standard"
# The pointer leaves the pane for the sidebar.
read -r SX SY _ < <(wfind "list item" --prefix "🤖")
xdotool mousemove "$SX" "$SY"
check "the preset is a row of Persistence.sqlite once the pointer leaves the pane" \
    wait_for 10 preset_stored "Pirate|Talk like a pirate.|emulator-standard"
preset_rows | sed 's/^/    preset: /'
e2e_close_main_window

# It is an item of the Custom section and runs, on the dialog's text (the translation "HELLO AI"), only on the
# server that lists its model.
check "the dialog opens with the preset" open_dialog
check "...shown in the Custom section" wait_for 10 shown "push button" "Pirate"
SENT_AI1=$(e2e_journal_count completions ai-1)
wait_for 10 click "push button" "Pirate"
preset_sent() {
    python3 - "$EMU_DIR/journal.jsonl" <<'PY'
import json, sys
for line in open(sys.argv[1]):
    e = json.loads(line)
    j = e.get("json") or {}
    if e.get("endpoint") == "completions" and sorted(j) == ["model", "prompt", "text"] and \
            j["prompt"] == "Talk like a pirate." and j["model"] == "emulator-standard" and \
            j["text"].strip() == "HELLO AI" and e.get("server") == "ai-2" and e.get("verdict") == "ok":
        sys.exit(0)
sys.exit(1)
PY
}
check "a click on it closes the dialog" wait_for 10 dialog_gone
check "it sends {prompt, text, model} to ai-2" wait_for 15 preset_sent
check "its completion is pasted into the target" bash "$E2E/target-window.sh" wait "hello aiHELLO AI" 15
check "...and nothing to ai-1, which does not list the model" test "$(e2e_journal_count completions ai-1)" = "$SENT_AI1"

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
check "the application restarts; its main window is closed" settle_launch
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
