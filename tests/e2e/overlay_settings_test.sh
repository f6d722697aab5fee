#!/usr/bin/env bash
# The recording animation and floating button pane on two monitors, driven as a user would: the
# main window sits on the second monitor, the floating button is switched off there, and a position
# picked with the pointer on that monitor is stored for it alone and previewed there, briefly.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_session
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || e2e_skip "python3-pyatspi is not installed"

# Two monitors are the point: a dual-layout session of our own unless this one has two heads.
e2e_use_dual_session
e2e_fresh_home

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
HERE=$(cd "$(dirname "$0")" && pwd)
CONF="$XDG_CONFIG_HOME/Ordella/Ordella.conf"

cleanup() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    if [ -n "$OWN_SESSION" ]; then
        ORDELLA_E2E_DIR="$OWN_SESSION" bash "$E2E/session.sh" stop >/dev/null 2>&1 || true
    fi
}
trap cleanup EXIT

wfind() { /usr/bin/python3 "$HERE/atspi_find.py" "$@"; }
shown() { wfind "$@" >/dev/null; }
# The overlay windows on screen: "x,y,w,h" each.
overlays() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Ordella overlay$' 2>/dev/null); do
        xwininfo -id "$w" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                                /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x "," y "," w "," h }'
    done
}
no_overlay() { [ -z "$(overlays)" ]; }
# One overlay, of the recording overlay's size, in the top-left corner of the second monitor.
recording_top_left_on_second() {
    local x y w h
    IFS=, read -r x y w h <<<"$(overlays)"
    [ -n "$h" ] && [ "$w" = 112 ] && [ "$x" -ge 1920 ] && [ "$x" -lt 2120 ] && [ "$y" -ge 0 ] && [ "$y" -lt 200 ]
}
# The stored positions as "value" lines, one per display.
stored_positions() {
    /usr/bin/python3 - "$CONF" <<'PY'
import json, re, sys
text = open(sys.argv[1], encoding="utf-8").read()
m = re.search(r'^overlayPositionPerScreen=(.*)$', text, re.M)
raw = m.group(1) if m else "{}"
# QSettings quotes some values and escapes the JSON's quotes and backslashes.
if raw.startswith('"') and raw.endswith('"'):
    raw = raw[1:-1]
raw = re.sub(r'\\(.)', r'\1', raw)
print("\n".join(json.loads(raw).values()))
PY
}
positions_are() { [ "$(stored_positions)" = "$1" ]; }

e2e_start_app
check "the main window opens" wait_for 30 e2e_main_window
WINDOW=$(e2e_main_window)
# On the second monitor, where the pointer goes too.
xdotool windowmove "$WINDOW" 2100 120
xdotool windowactivate --sync "$WINDOW" >/dev/null 2>&1
check "the floating button shows" wait_for 15 bash -c '[ -n "$(xdotool search --onlyvisible --name "^Ordella overlay$")" ]'
check "the sidebar shows the floating button tab" wait_for 20 shown "list item" --prefix "⏺️"
click "list item" --prefix "⏺️"
check "the floating button pane shows" wait_for 10 shown "check box" "Show Air Button"
click "check box" "Show Air Button"
check "switching the button off takes it off the screen" wait_for 10 no_overlay
check "the switch is stored" wait_for 5 grep -q '^floatingButtonActivation=false' "$CONF"
check "the picker shows the default position" wait_for 5 shown "combo box" "App Bottom-Right"

click "combo box" "App Bottom-Right"
check "the picker opens" wait_for 5 shown "list item" "Screen Top-Left"
click "list item" "Screen Top-Left"
check "the recording overlay shows at the top left of the monitor under the pointer" \
    wait_for 5 recording_top_left_on_second
check "the position is stored for that monitor only" \
    wait_for 5 positions_are screenTopLeft
check "the preview goes away by itself" wait_for 10 no_overlay
check "the picker shows the new position" wait_for 5 shown "combo box" "Screen Top-Left"

# The first monitor has nothing stored: with the pointer there the picker shows the default.
xdotool windowmove "$WINDOW" 100 120
xdotool windowactivate --sync "$WINDOW" >/dev/null 2>&1
# The pointer leaves the window, then comes back onto the picker.
xdotool mousemove 20 20
read -r PX PY _ _ < <(wfind "combo box" --prefix "")
xdotool mousemove "$PX" "$PY"
check "on the first monitor the picker shows that monitor's default" wait_for 10 shown "combo box" "App Bottom-Right"

e2e_finish
