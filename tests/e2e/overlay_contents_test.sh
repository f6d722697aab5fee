#!/usr/bin/env bash
# What the overlays draw, seen in screenshots of a real X desktop (1920 x 1080, default settings), logged
# in against the backend emulator: the floating button's image inside its round shape and the window
# below at its corners; a click on it brings the recording overlay, whose level bars grow at their own
# columns while the microphone hears speech and whose time label counts on; a click on that overlay ends
# the recording and, while the transcription server hangs, the transcribing overlay shows its three
# dots; its cancel button cancels (nothing inserted, no click reaching the window below); an AI action
# on the selection shows the pulsing glints while the AI server hangs. With the AI tools on, the radial
# menu's eleven entries, the hovered entry's label, and what a click on an entry does to the recording:
# voice to text and upper case insert the text, stop inserts nothing, an AI prompt entry sends its prompt
# with the upload and inserts the result, the speech bubble opens the AI actions dialog; then the
# button's context menu by keys: Settings opens the main window, "Hide ... for 2 min" hides the button.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_session
e2e_fresh_home

LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
WORK="$HOME/contents"
PROBE="$(dirname "$0")/helpers/png_probe.py"
SHAPE="$(dirname "$0")/helpers/window_shape.py"
mkdir -p "$WORK"
echo "# home: $HOME"
XEV_PID=""
SPEAK_PID=""
cleanup() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    [ -n "$XEV_PID" ] && kill "$XEV_PID" 2>/dev/null
    touch "$WORK/quiet"
    [ -n "$SPEAK_PID" ] && kill "$SPEAK_PID" 2>/dev/null
    bash "$E2E/target-window.sh" stop >/dev/null 2>&1
    secret-tool clear user accountToken 2>/dev/null
    e2e_stop_emulator
}
trap cleanup EXIT

logged() { grep -aqF -- "$1" "$LOG"; }
probe() { /usr/bin/python3 "$PROBE" "$@"; }
# The pollers below say what their last screenshot held (wait_for silences them): shown after each check.
said() { echo "$@" >"$WORK/said"; }
show_said() { [ -f "$WORK/said" ] && cat "$WORK/said" && rm -f "$WORK/said"; }
shot() { bash "$E2E/screenshot.sh" "$WORK/$1.png" && echo "$WORK/$1.png"; }

# "x y w h" of each mapped overlay window.
overlay_geometries() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Ordella overlay$' 2>/dev/null); do
        xdotool getwindowgeometry --shell "$w" | awk -F= '{ v[$1] = $2 } END { print v["X"], v["Y"], v["WIDTH"], v["HEIGHT"] }'
    done
}
overlay_at() { [ "$(overlay_geometries)" = "$1" ]; }
overlay_of_side() { overlay_geometries | awk -v s="$1" '$3 == s && $4 == s { found = 1 } END { exit !found }'; }

# near <"r g b"> <r> <g> <b>: each channel within 16 of the wanted colour.
near() {
    local r g b
    read -r r g b <<<"$1"
    awk -v r="$r" -v g="$g" -v b="$b" -v R="$2" -v G="$3" -v B="$4" 'function d(a, c) { return a > c ? a - c : c - a }
        BEGIN { exit !(d(r, R) <= 16 && d(g, G) <= 16 && d(b, B) <= 16) }'
}

# A window below the overlays: clicks that reach it show up in its output.
start_xev() {
    xev -geometry 300x200+850+420 -name ordella-xev >"$WORK/xev.out" 2>&1 &
    XEV_PID=$!
    wait_for 10 xdotool search --onlyvisible --name '^ordella-xev$'
}
presses_seen_by_xev() { grep -c '^ButtonPress event' "$WORK/xev.out" 2>/dev/null || true; }

# ---- start, log in, the windows below ----
e2e_start_emulator --transcription-servers 1 --ai-servers 1
xdotool mousemove 100 100
e2e_start_app
check "the application finishes launching" wait_for 30 logged "applicationDidBecomeActive() - appFinishedLaunching: true"
check "the e-mail login by code succeeds" e2e_login "overlays@example.org"
check "a window lies below the overlays" start_xev
bash "$E2E/target-window.sh" start >/dev/null
bash "$E2E/target-window.sh" focus >/dev/null
check "the button window is at (968, 484, 48, 48)" wait_for 10 overlay_at "968 484 48 48"

# ---- the floating button ----
# Without a compositing manager this X server shows the pixels of a translucent window that lie outside
# its bounding shape black, not the window below: a corner counts as uncovered when nothing of ours is
# drawn there and the window's bounding shape leaves it out (what a compositing desktop shows through).
uncovered() {
    local png=$1 x=$2 y=$3 ox oy w
    read -r w ox oy < <(overlay_window)
    ! probe brand "$png" "$x" "$y" >/dev/null && ! /usr/bin/python3 "$SHAPE" "$w" $((x - ox)) $((y - oy)) >/dev/null
}
# "id x y" of the (one) mapped overlay window.
overlay_window() {
    local w
    w=$(xdotool search --onlyvisible --name '^Ordella overlay$' 2>/dev/null | head -n 1)
    [ -n "$w" ] && xdotool getwindowgeometry --shell "$w" | awk -F= -v w="$w" '{ v[$1] = $2 } END { print w, v["X"], v["Y"] }'
}
button_drawn() {
    local png centre corners=0 c
    png=$(shot button) || return 1
    centre=$(probe pixel "$png" 992 508)
    for c in "969 485" "1014 485" "969 530" "1014 530"; do
        # shellcheck disable=SC2086
        uncovered "$png" $c && corners=$((corners + 1))
    done
    said "    centre: $centre; corners left uncovered: $corners of 4"
    near "$centre" 97 22 219 && [ "$corners" -eq 4 ]
}
check "the button shows its image at its centre and the window below at its corners" wait_for 10 button_drawn
show_said
presses_before=$(presses_seen_by_xev)

# ---- the recording overlay ----
xdotool mousemove 992 508 click 1
check "a click on the button starts a recording" wait_for 10 logged "AirButtonView tapped, calling action"
check "the recording overlay is at (936, 452, 112, 112)" wait_for 10 overlay_at "936 452 112 112"
label_coloured() {
    local png p
    png=$(shot label) || return 1
    p=$(probe pixel "$png" 937 508)
    said "    label at (937, 508): $p"
    near "$p" 97 22 219
}
check "the time label has the secondary brand colour" wait_for 10 label_coloured
show_said

label_shot=$(shot label-first)
label_moves_on() {
    local png
    png=$(shot label-next) || return 1
    [ "$(probe differ "$label_shot" "$png" 938 500 28 16)" -gt 0 ]
}
check "the time label's digits change within a few seconds" wait_for 5 label_moves_on

# Speech until the bars have been seen grown: the recorder's first sound can come late on a busy machine.
( while [ ! -f "$WORK/quiet" ]; do bash "$E2E/speak.sh" "One two three four five, the bars follow my voice."; done ) &
SPEAK_PID=$!
# The bars' columns (x = 936 + 36 + 1 + 8 i) and the gaps between them; a bar never reaches a gap.
BARS="973 981 989 997 1005 1013 1021"
GAPS="977 985 993 1001 1009 1017 1025"
bars_grow() {
    local png heights gaps x tallest=0 drawn=0
    png=$(shot bars) || return 1
    # shellcheck disable=SC2086
    heights=$(probe columns "$png" 452 563 $BARS)
    # shellcheck disable=SC2086
    gaps=$(probe columns "$png" 452 563 $GAPS)
    said "    bar heights: $heights; drawn in the gaps: $gaps"
    for x in $heights; do
        [ "$x" -ge 2 ] && drawn=$((drawn + 1))
        [ "$x" -gt "$tallest" ] && tallest=$x
    done
    [ "$drawn" -eq 7 ] && [ "$gaps" = "0 0 0 0 0 0 0" ] && [ "$tallest" -ge 12 ]
}
check "while the microphone hears speech, the bars at x 973, 981 ... 1021 grow" wait_for 30 bars_grow
show_said
touch "$WORK/quiet"
wait "$SPEAK_PID"
SPEAK_PID=""

# ---- the transcribing overlay, while the transcription server hangs ----
# The server answers 15 s after the upload: soon after the cancel, so a cancel that did not work shows.
e2e_emulator_fault ts-1 hang:15
uploads_before=$(e2e_journal_count transcribe)
xdotool mousemove 992 508 click 1
check "a click on the recording overlay ends the recording" wait_for 10 logged "++++ recording stopped ++++"
check "the transcribing overlay is at (904, 484, 112, 112)" wait_for 10 overlay_at "904 484 112 112"
dots_drawn() {
    local png d pixels="" ok=0
    png=$(shot dots) || return 1
    for d in 932 960 988; do
        local p
        p=$(probe brand "$png" "$d" 540) && ok=$((ok + 1))
        pixels+="($p) "
    done
    # Between the dots the window is left uncovered.
    local between=0 x
    for x in 946 974; do uncovered "$png" "$x" 540 && between=$((between + 1)); done
    said "    dots: $pixels; uncovered between them: $between of 2"
    [ "$ok" -eq 3 ] && [ "$between" -eq 2 ]
}
check "the transcribing overlay shows three dots at (932, 540), (960, 540), (988, 540)" wait_for 10 dots_drawn
show_said

xdotool mousemove 1006 540 click 1
check "its cancel button cancels the transcription" wait_for 10 logged "recording/processing has been cancelled by the user"
check "the button is back" wait_for 10 overlay_of_side 48
# The upload's journal line is written when the server answers (or finds the client gone); an answer
# still taken would be in the window a moment later.
upload_over() { [ "$(e2e_journal_count transcribe)" -gt "$uploads_before" ]; }
check "the server's answer time has come" wait_for 25 upload_over
sleep 2
check "nothing was inserted" test -z "$(bash "$E2E/target-window.sh" text)"
check "no click on the overlays reached the window below" test "$(presses_seen_by_xev)" -eq "$presses_before"
e2e_emulator_fault ts-1 null

# ---- the AI-processing overlay, while the AI server hangs ----
e2e_emulator_fault ai-1 hang:60
bash "$E2E/target-window.sh" focus >/dev/null
xdotool type --delay 30 "make this better"
bash "$E2E/target-window.sh" wait "make this better" 10 >/dev/null
xdotool key ctrl+slash
wait_for 5 bash -c "[ \"\$(xclip -o -selection primary 2>/dev/null)\" = 'make this better' ]"
xdotool key alt+shift+w
check "Alt+Shift+W on a selection shows the AI-processing overlay" wait_for 15 overlay_of_side 112
read -r OX OY _ < <(overlay_geometries | awk '$3 == 112')
echo "    AI-processing overlay at $OX, $OY"
# The largest glint's centre: (64 + 20, 66 - 5) x 0.875 from the overlay's corner.
glint_drawn() {
    local png p
    png=$(shot glint) || return 1
    p=$(probe brand "$png" $((OX + 73)) $((OY + 53)))
    local drawn=$?
    said "    glint centre: $p"
    return $drawn
}
check "the largest glint is drawn at its place" wait_for 10 glint_drawn
show_said
glint_first=$(shot glint-first)
glints_pulse() {
    local png
    png=$(shot glint-next) || return 1
    [ "$(probe differ "$glint_first" "$png" $((OX + 4)) $((OY + 4)) 96 96)" -gt 0 ]
}
check "the glints pulse" wait_for 5 glints_pulse

# Its cancel button, at the overlay's right middle, ends the AI action.
xdotool mousemove $((OX + 102)) $((OY + 56)) click 1
check "the AI-processing overlay's cancel button brings the button back" wait_for 10 overlay_of_side 48
e2e_emulator_fault ai-1 null

# ---- the radial menu (AI tools on), after a restart ----
e2e_stop_app 10
CONF="$XDG_CONFIG_HOME/Ordella/Ordella.conf"
if grep -qx '\[General\]' "$CONF"; then
    sed -i '/^\[General\]$/a floatingRecordShowAITools=true' "$CONF"
else
    printf '[General]\nfloatingRecordShowAITools=true\n' >>"$CONF"
fi
launches=$(grep -acF "appFinishedLaunching: true" "$LOG")
xdotool mousemove 100 100
e2e_start_app
check "relaunched with the AI tools on" wait_for 30 bash -c "[ \$(grep -acF 'appFinishedLaunching: true' '$LOG') -gt $launches ]"
wait_for 10 e2e_main_window && e2e_close_main_window
check "the button is at its place again" wait_for 10 overlay_at "968 484 48 48"
bash "$E2E/target-window.sh" clear >/dev/null
bash "$E2E/target-window.sh" focus >/dev/null
xdotool mousemove 992 508 click 1
check "a click on the button starts a recording with the radial menu" wait_for 10 overlay_at "936 452 112 112"
# The eleven entries on the ring of radius 34 about (992, 508): stop at 0 degrees, the nine AI items,
# voice to text at 180.
ring_covered() {
    local w ox oy a covered=0 p
    read -r w ox oy < <(overlay_window)
    for a in 0 36 72 108 144 210 240 270 300 330 180; do
        p=$(awk -v a="$a" 'BEGIN { r = a * 3.14159265 / 180; printf "%d %d", 56 + cos(r) * 34 + 0.5, 56 + sin(r) * 34 + 0.5 }')
        # shellcheck disable=SC2086
        /usr/bin/python3 "$SHAPE" "$w" $p >/dev/null && covered=$((covered + 1))
    done
    said "    entries the window covers: $covered of 11"
    [ "$covered" -eq 11 ] && ! /usr/bin/python3 "$SHAPE" "$w" 1 1 >/dev/null
}
check "the window covers the eleven entries and not its corner" wait_for 10 ring_covered
show_said
# The label sits at the centre below the time label: its lower half.
centre_gray() { probe gray "$(shot "radial-$1")" 984 510 16 6; }
plain=$(centre_gray plain)
xdotool mousemove 1026 508
hover_label() {
    local gray
    gray=$(centre_gray hover)
    said "    gray pixels at the centre: $plain before, $gray while hovering"
    [ "$gray" -ge $((plain + 40)) ]
}
check "hovering the stop entry shows a gray label at the centre" wait_for 10 hover_label
show_said
bash "$E2E/speak.sh" "Voice to text from the radial menu."
xdotool mousemove 958 508 click 1
check "the voice to text entry ends the recording and inserts the text" \
    bash "$E2E/target-window.sh" wait "hello from the emulator" 30
check "the button is back after it" wait_for 15 overlay_of_side 48

bash "$E2E/target-window.sh" clear >/dev/null
bash "$E2E/target-window.sh" focus >/dev/null
cancels=$(grep -acF "STOP pressed" "$LOG")
read -r BX BY _ < <(overlay_geometries)
xdotool mousemove $((BX + 24)) $((BY + 24)) click 1
check "another recording starts" wait_for 10 overlay_of_side 112
read -r OX OY _ < <(overlay_geometries | awk '$3 == 112')
bash "$E2E/speak.sh" "This one is stopped."
xdotool mousemove $((OX + 90)) $((OY + 56)) click 1
check "the stop entry cancels the recording" wait_for 10 bash -c "[ \$(grep -acF 'STOP pressed' '$LOG') -gt $cancels ]"
check "the button is back after the stop" wait_for 15 overlay_of_side 48
check "the stop inserted nothing" test -z "$(bash "$E2E/target-window.sh" text)"

# The sixth AI item (upper case, at 240 degrees) turns the transcript to capitals.
read -r BX BY _ < <(overlay_geometries)
xdotool mousemove $((BX + 24)) $((BY + 24)) click 1
check "a third recording starts" wait_for 10 overlay_of_side 112
read -r OX OY _ < <(overlay_geometries | awk '$3 == 112')
bash "$E2E/speak.sh" "This one comes out in capitals."
xdotool mousemove $((OX + 39)) $((OY + 27)) click 1
check "the upper-case entry inserts the text in capitals" bash "$E2E/target-window.sh" wait "HELLO FROM THE EMULATOR" 30
check "the button is back after the upper-case entry" wait_for 15 overlay_of_side 48

# A recording ended by the entry at (x, y) of the overlay, after the target window was emptied.
record_into() {
    local bx by ox oy
    bash "$E2E/target-window.sh" clear >/dev/null
    bash "$E2E/target-window.sh" focus >/dev/null
    read -r bx by _ < <(overlay_geometries)
    xdotool mousemove $((bx + 24)) $((by + 24)) click 1
    wait_for 10 overlay_of_side 112 || return 1
    read -r ox oy _ < <(overlay_geometries | awk '$3 == 112')
    bash "$E2E/speak.sh" "$3"
    xdotool mousemove $((ox + $1)) $((oy + $2)) click 1
}
# The recording uploads that asked for the AI prompt PROMPT with them.
uploads_with_prompt() {
    python3 - "$EMU_DIR/journal.jsonl" "$1" <<'PY'
import json, sys
n = 0
for line in open(sys.argv[1]):
    e = json.loads(line)
    ai = (e.get("json") or {}).get("ai")
    if e.get("endpoint") == "transcribe" and e.get("verdict") == "ok" and isinstance(ai, dict) \
            and ai.get("prompt_id") == sys.argv[2]:
        n += 1
print(n)
PY
}

# The fourth AI item (improve writing, at 144 degrees) sends its prompt with the recording and inserts
# what the server made of the transcript.
e2e_emulator_config '{"ai_completion": "Improved by the emulator."}'
improved=$(uploads_with_prompt improve_writing)
check "a recording ended by the improve-writing entry" record_into 28 76 "This one is to be improved."
improve_sent() { [ "$(uploads_with_prompt improve_writing)" -gt "$improved" ]; }
check "its upload names the improve_writing prompt" wait_for 30 improve_sent
check "the improved text is inserted" bash "$E2E/target-window.sh" wait "Improved by the emulator." 30
check "the button is back after the improve-writing entry" wait_for 15 overlay_of_side 48
e2e_emulator_config '{"ai_completion": null}'

# The first AI item (the speech bubble, at 36 degrees) shows the transcript in the AI actions dialog.
dialog_window() { xdotool search --onlyvisible --name "^Ordella v.* AI Actions Dialog\$" 2>/dev/null | head -n 1; }
dialog_shown() { [ -n "$(dialog_window)" ]; }
dialog_gone() { ! dialog_shown; }
check "a recording ended by the speech-bubble entry" record_into 84 76 "This one goes to the dialog."
check "the speech-bubble entry opens the AI actions dialog" wait_for 30 dialog_shown
check "the button is back after the speech-bubble entry" wait_for 15 overlay_of_side 48
close_dialog() {
    e2e_focus_window "$(dialog_window)" || return 1
    e2e_key_to_window "$(dialog_window)" Escape
    wait_for 10 dialog_gone
}
check "the dialog closes on Escape" close_dialog

# ---- the button's context menu, by right click and keys ----
read -r BX BY _ < <(overlay_geometries)
BX=$((BX + 24)) BY=$((BY + 24))
menu_gone() { ! e2e_menu_popup_shown; }
open_menu() {
    wait_for 5 menu_gone || return 1
    xdotool mousemove "$BX" "$BY" click 3
    wait_for 10 e2e_menu_popup_shown
}
check "a right click on the button opens its menu" open_menu
# Past the "Hide" submenu to "Settings".
xdotool key Down Down Return
check "its Settings item opens the main window" wait_for 15 e2e_main_window
check "the main window closes again" e2e_close_main_window
# Qt tells the application that it lost the focus 400 ms after its last window did (another of its windows
# may take it meanwhile) and closes its popups then: a menu opened sooner would close under the user.
focus_elsewhere() { ! xprop -id "$(xdotool getwindowfocus)" WM_CLASS | grep -q '"ordella"'; }
wait_for 5 focus_elsewhere && sleep 0.6
check "the menu opens again" open_menu
# Into the "Hide" submenu, to its second item.
xdotool key Down Right Down Return
check "Hide Air Button for 2 min hides the button" wait_for 10 bash -c '! xdotool search --onlyvisible --name "^Ordella overlay\$"'
# The stored time to show it again lies two minutes ahead.
reshow_in_two_minutes() {
    python3 - "$XDG_CONFIG_HOME/Ordella/Ordella.conf" <<'PY'
import datetime, re, sys
text = open(sys.argv[1]).read()
match = re.search(r"^floatingButtonReshowTime=(\S+)$", text, re.M)
due = datetime.datetime.fromisoformat(match.group(1).replace("Z", "+00:00"))
ahead = (due - datetime.datetime.now(datetime.timezone.utc)).total_seconds()
print("    shown again in %.0f s" % ahead)
sys.exit(0 if 90 <= ahead <= 120 else 1)
PY
}
check "the button is to come back in two minutes" wait_for 5 reshow_in_two_minutes

check "quits with status 0 on SIGTERM" e2e_stop_app 10
e2e_finish
