#!/usr/bin/env bash
# The AI tools switched on in the floating button pane while a recording runs, as a user does: the
# recording overlay's cancel button goes away, and a click on the overlay, also where that button was,
# still ends the recording: it neither falls through to the window below nor cancels.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_accessibility
e2e_fresh_home
HERE=$(cd "$(dirname "$0")" && pwd)
CONF="$XDG_CONFIG_HOME/Ordella/Ordella.conf"
LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
WORK="$HOME/ai-tools-switch"
mkdir -p "$WORK"
echo "# home: $HOME"

cleanup() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
}
trap cleanup EXIT

wfind() { /usr/bin/python3 "$HERE/atspi_find.py" "$@"; }
shown() { wfind "$@" >/dev/null; }
logged() { grep -aqF -- "$1" "$LOG"; }
# "x,y,w,h" of every mapped overlay window, one a line.
overlays() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Ordella overlay$' 2>/dev/null); do
        xwininfo -id "$w" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                                /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x "," y "," w "," h }'
    done
}
overlay_is() { [ "$(overlays)" = "$1" ]; }
# The cancel button, at the recording overlay's right middle (1038, 508), shows in the brand colours.
cancel_drawn() {
    bash "$E2E/screenshot.sh" "$WORK/cancel.png" >/dev/null &&
        /usr/bin/python3 "$HERE/helpers/png_probe.py" brand "$WORK/cancel.png" 1038 508 >/dev/null
}
cancel_gone() { ! cancel_drawn; }

xdotool mousemove 100 100
e2e_start_app
check "the main window opens" wait_for 30 e2e_main_window
WINDOW=$(e2e_main_window)
# Away from the screen's middle, where the floating button and the recording overlay show.
xdotool windowmove "$WINDOW" 0 0
xdotool windowactivate --sync "$WINDOW" >/dev/null 2>&1
check "the floating button shows at the screen's middle" wait_for 15 overlay_is "968,484,48,48"
check "the sidebar shows the floating button tab" wait_for 20 shown "list item" --prefix "⏺️"
click "list item" --prefix "⏺️"
check "the floating button pane shows its AI tools switch" wait_for 10 shown "check box" "Show AI Tools During Recording"

xdotool mousemove 992 508 click 1
check "a click on the floating button starts a recording" wait_for 10 logged "++++ start recording with AVAudioRecorder ++++"
check "the recording overlay shows" wait_for 10 overlay_is "936,452,112,112"
check "it shows its cancel button" wait_for 5 cancel_drawn

click "check box" "Show AI Tools During Recording"
check "the switch is stored" wait_for 5 grep -q '^floatingRecordShowAITools=true' "$CONF"
check "the cancel button goes away" wait_for 5 cancel_gone
check "the recording overlay stays" overlay_is "936,452,112,112"

# Where the cancel button was: the click ends the recording, it cancels nothing.
xdotool mousemove 1038 508 click 1
check "a click on the recording overlay ends the recording" wait_for 10 logged "++++ recording stopped ++++"
check "the click did not cancel" bash -c "! grep -aqF 'recording/processing has been cancelled by the user' '$LOG'"
button_back() { overlays | grep -q ',48,48$'; }
check "the floating button is back" wait_for 20 button_back
echo "    overlays: $(overlays | tr '\n' ' ')"

e2e_finish
