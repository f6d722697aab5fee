#!/usr/bin/env bash
# The recording overlay dragged onto the second monitor with the floating button on, as a user does:
# a drag that starts on its cancel button moves it and neither cancels nor ends the recording, a small
# wiggle on it is still a click that ends the recording, the floating button then opens where the
# overlay was dropped, and after a restart the button and the next recording overlay open there too.
set -u
. "$(dirname "$0")/lib.sh"
e2e_require_session

# Two monitors are the point: a dual-layout session of our own unless this one has two heads.
e2e_use_dual_session
e2e_fresh_home

CONF="$XDG_CONFIG_HOME/Ordella/Ordella.conf"
LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
echo "# home: $HOME"

cleanup() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    if [ -n "$OWN_SESSION" ]; then
        ORDELLA_E2E_DIR="$OWN_SESSION" bash "$E2E/session.sh" stop >/dev/null 2>&1 || true
    fi
}
trap cleanup EXIT

logged() { grep -aqF -- "$1" "$LOG"; }
count_logged() { grep -acF -- "$1" "$LOG" 2>/dev/null || true; }
# "x,y,w,h" of every mapped overlay window, one a line, as the X server has them.
overlays() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Ordella overlay$' 2>/dev/null); do
        xwininfo -id "$w" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                                /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x "," y "," w "," h }'
    done
}
overlay_is() { [ "$(overlays)" = "$1" ]; }
# A relaunch writes to the same log: it has finished once the line is there one more time.
launch() {
    local launched="applicationDidBecomeActive() - appFinishedLaunching: true" before
    before=$(count_logged "$launched")
    e2e_start_app
    wait_for 30 bash -c "[ \$(grep -acF '$launched' '$LOG' 2>/dev/null || true) -gt ${before:-0} ]"
}
# drag <x> <y> <dx> <dy>: presses there and moves by (dx, dy) in eight steps, then lets go.
drag() {
    local step
    xdotool mousemove --sync "$1" "$2" mousedown 1
    for step in 1 2 3 4 5 6 7 8; do
        xdotool mousemove --sync $(($1 + $3 * step / 8)) $(($2 + $4 * step / 8))
    done
    xdotool mouseup 1
}
STARTED="++++ start recording with AVAudioRecorder ++++"
STOPPED="++++ recording stopped ++++"
CANCELLED="recording/processing has been cancelled by the user"

check "two monitors side by side" test "$(xrandr --listmonitors | head -n1 | awk '{print $2}')" = 2
xdotool mousemove 100 100
check "the application finishes launching" launch
check "the floating button shows in the middle of the first monitor" wait_for 15 overlay_is "968,484,48,48"
xdotool mousemove 992 508 click 1
check "a click on the button starts a recording" wait_for 10 logged "$STARTED"
check "the recording overlay shows around the button" wait_for 10 overlay_is "936,452,112,112"

# Taken by its cancel button (its right middle) to (2500, 300) on the second monitor.
drag 1038 508 $((2500 - 936)) $((300 - 452))
check "the recording overlay lies where it was dropped on the second monitor" wait_for 5 overlay_is "2500,300,112,112"
check "the drop is stored" wait_for 5 grep -q '^draggedOverlayPositionPerScreen=' "$CONF"
# The release is handled before the drop is stored: a cancel or a stop would be logged by now.
check "the drag cancelled nothing" bash -c "! grep -aqF '$CANCELLED' '$LOG'"
check "the drag did not end the recording" bash -c "! grep -aqF '$STOPPED' '$LOG'"

# A press and release 4 pixels apart on it is a click.
xdotool mousemove --sync 2556 356 mousedown 1 mousemove --sync 2559 356 mousemove --sync 2556 360 mouseup 1
check "a 4-px wiggle on the dropped overlay ends the recording" wait_for 10 logged "$STOPPED"
check "the floating button opens at the dropped overlay's centre" wait_for 20 overlay_is "2532,332,48,48"

check "quits for the restart" e2e_stop_app 10
xdotool mousemove 100 100
check "relaunches" launch
check "after the restart the button opens there again" wait_for 15 overlay_is "2532,332,48,48"
xdotool mousemove 2556 356 click 1
check "a click on it starts a recording" wait_for 10 bash -c "[ \$(grep -acF '$STARTED' '$LOG') -ge 2 ]"
check "the recording overlay opens where the last one was dropped" wait_for 10 overlay_is "2500,300,112,112"
xdotool mousemove 2602 356 click 1
check "its cancel button cancels" wait_for 10 logged "$CANCELLED"
check "the button is back there" wait_for 20 overlay_is "2532,332,48,48"
check "quits with status 0 on SIGTERM" e2e_stop_app 10

e2e_finish
