#!/usr/bin/env bash
# The overlay windows on a real X desktop: the floating button at its place at start without taking
# the keyboard focus, clicks outside its round shape reaching the window below while clicks on it
# run its action, the button drawn with and without a compositing manager, a drag onto the second
# monitor that survives a restart, a small wiggle that is still a click, and the windows rebuilt when
# a monitor goes away.
set -u
. "$(dirname "$0")/lib.sh"
e2e_require_session
e2e_fresh_home

LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
WORK="$HOME/overlay"
echo "# home: $HOME"
mkdir -p "$WORK"
XEV_PID=""
OWN_SESSION=""
cleanup() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    [ -n "$XEV_PID" ] && kill "$XEV_PID" 2>/dev/null
    bash "$E2E/target-window.sh" stop >/dev/null 2>&1
    if [ -n "$OWN_SESSION" ]; then
        ORDELLA_E2E_DIR="$OWN_SESSION" bash "$E2E/session.sh" stop >/dev/null 2>&1 || true
    fi
}
trap cleanup EXIT

logged() { grep -aqF -- "$1" "$LOG"; }
count_logged() { grep -acF -- "$1" "$LOG" 2>/dev/null || true; }

# "x,y,w,h" of every mapped overlay window, one per line.
overlays() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Ordella overlay$' 2>/dev/null); do
        xwininfo -id "$w" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                                /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x "," y "," w "," h }'
    done
}
overlay_is() { [ "$(overlays)" = "$1" ]; }
# target_in_front <window>: it has the keyboard focus and is the window manager's active window.
target_in_front() {
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] &&
        xprop -root _NET_ACTIVE_WINDOW | grep -qi "$(printf '0x%x' "$1")\b"
}
export -f overlays overlay_is

# pixels <x,y>...: "r g b" of each screen point, one a line, as the screen shows it. Read from the root
# window: xwd (screenshot.sh) copies every window's whole rectangle and so shows a shaped window's
# cut-away corners black.
pixels() {
    /usr/bin/python3 - "$@" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XGetImage.restype = ctypes.c_void_p
x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                        ctypes.c_ulong, ctypes.c_int]
x.XGetPixel.restype = ctypes.c_ulong
x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x.XDestroyImage.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if not display:
    sys.exit("no X display")
root = x.XDefaultRootWindow(display)
for point in sys.argv[1:]:
    px, py = map(int, point.split(","))
    image = x.XGetImage(display, root, px, py, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
    if not image:
        sys.exit("no image at " + point)
    p = x.XGetPixel(image, 0, 0)
    x.XDestroyImage(image)
    print(p >> 16 & 255, p >> 8 & 255, p & 255)
PY
}
# shows_button <label> <x> <y> <size>: the screen shows the button's colour at the window's centre
# and the window below (xev, white) at the window's corner, outside the round button.
shows_button() {
    local x=$2 y=$3 s=$4 corner centre
    { read -r corner; read -r centre; } < <(pixels "$((x + 1)),$((y + 1))" "$((x + s / 2)),$((y + s / 2))")
    echo "    $1: corner: $corner, centre: $centre"
    [ "$corner" = "255 255 255" ] || return 1
    read -r r g b <<<"$centre"
    [ "$b" -gt 150 ] && [ "$g" -lt 100 ] && [ "$r" -lt 160 ]
}
# The refused upload ends in an error toast (320 x 240) centred on the screen, over the button: one
# click on its top closes it.
toast_shown() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Ordella v' 2>/dev/null); do
        xwininfo -id "$w" | grep -q 'Width: 320' && return 0
    done
    return 1
}
export -f toast_shown
close_toast() {
    wait_for 10 toast_shown || return 1
    xdotool mousemove "$1" "$2" click 1
    wait_for 5 bash -c '! toast_shown'
}

start_xev() {
    xev -geometry 400x300+$1+$2 -name ordella-xev >"$WORK/xev.out" 2>&1 &
    XEV_PID=$!
    wait_for 10 xdotool search --onlyvisible --name '^ordella-xev$'
}
stop_xev() { kill "$XEV_PID" 2>/dev/null; wait "$XEV_PID" 2>/dev/null; XEV_PID=""; }
presses_seen_by_xev() { grep -c '^ButtonPress event' "$WORK/xev.out" 2>/dev/null || true; }

# A relaunch writes to the same log: it has finished once the line is there one more time.
launch() {
    local launched="applicationDidBecomeActive() - appFinishedLaunching: true" before
    before=$(count_logged "$launched")
    e2e_start_app
    wait_for 20 bash -c "[ \$(grep -acF '$launched' '$LOG' 2>/dev/null || true) -gt ${before:-0} ]"
}

# ---- one 1920 x 1080 monitor ----
xdotool mousemove 100 100
# The launch brings the main window forward. The user goes back to another window and types at once,
# while the launch's last steps (the floating button among them) still run: nothing may take the
# keyboard from that window again.
START_TARGET=$(bash "$E2E/target-window.sh" start)
check "the application finishes launching" launch
bash "$E2E/target-window.sh" focus >/dev/null
wait_for 10 target_in_front "$START_TARGET"
TYPED_AT_START="typed while ordella is starting"
xdotool type --delay 50 "$TYPED_AT_START"
check "at start the button window is at (968, 484, 48, 48)" wait_for 10 overlay_is "968,484,48,48"
check "text typed at start reaches the target window whole" \
    bash "$E2E/target-window.sh" wait "$TYPED_AT_START" 10
check "the target window keeps the keyboard focus at start" target_in_front "$START_TARGET"
bash "$E2E/target-window.sh" stop >/dev/null 2>&1

start_xev 800 350 || echo "xev did not start"
check "the button stays above the window below" wait_for 5 overlay_is "968,484,48,48"
check "without a compositing manager the window below shows at the button's corners" \
    wait_for 5 shows_button plain 968 484 48

before=$(presses_seen_by_xev)
xdotool mousemove 970 486 click 1
check "a click outside the round button reaches the window below" \
    wait_for 5 bash -c "[ \$(grep -c '^ButtonPress event' '$WORK/xev.out') -gt $before ]"
before=$(presses_seen_by_xev)
xdotool mousemove 992 508 click 1
check "a click on the button runs its action" wait_for 5 logged "AirButtonView tapped, calling action"
check "the recording overlay takes the button's centre" wait_for 10 overlay_is "936,452,112,112"
# Long enough to be sent (shorter recordings are dropped).
sleep 0.8
xdotool mousemove 976 492 click 1
check "a click on the recording overlay ends the recording" wait_for 10 logged "recording stopped"
check "the refused upload's toast closes on a click" close_toast 960 440
# Back at the centre of the transcribing overlay, which the screen's centre held.
check "the button is back when idle again" wait_for 20 overlay_is "936,516,48,48"
sleep 0.3
check "no click on the overlays reached the window below" test "$(presses_seen_by_xev)" -eq "$before"
stop_xev

# Typing into another application while the overlays change.
TARGET=$(bash "$E2E/target-window.sh" start)
bash "$E2E/target-window.sh" focus >/dev/null
TYPED="overlays never take the keyboard from the window in front of them"
xdotool type --delay 50 "$TYPED" &
TYPER=$!
typing_arrived() { [ -n "$(bash "$E2E/target-window.sh" text)" ]; }
wait_for 10 typing_arrived
taps=$(count_logged "AirButtonView tapped")
xdotool mousemove 960 540 click 1
wait_for 5 bash -c "[ \$(grep -acF 'AirButtonView tapped' '$LOG') -gt $taps ]"
wait_for 10 overlay_is "904,484,112,112"
# The cancel button at the right middle of the recording overlay.
xdotool mousemove 1006 540 click 1
wait "$TYPER"
check "the cancel button cancels the recording" wait_for 15 logged "recording/processing has been cancelled by the user"
check "every typed character reached the target window" bash "$E2E/target-window.sh" wait "$TYPED" 10
check "the target window kept the keyboard focus" test "$(xdotool getwindowfocus)" = "$TARGET"
bash "$E2E/target-window.sh" stop >/dev/null 2>&1
check "quits with status 0 on SIGTERM" e2e_stop_app 10

# ---- two monitors and a compositing manager, in a session of our own ----
# Starting a session checks that a fresh recorder gets sound within 300 ms; on a machine loaded by a
# parallel build that check alone can miss its five seconds. The start (not a check of this test) is
# tried up to three times, each failure shown.
session_env=""
for attempt in 1 2 3; do
    session_env=$(ORDELLA_E2E_LAYOUT=dual ORDELLA_E2E_COMPOSITOR=1 bash "$E2E/session.sh" start 2>"$WORK/session.err") && break
    session_env=""
    echo "# starting the dual-monitor session, attempt $attempt: $(grep -m1 'timed out\|failed' "$WORK/session.err")"
done
[ -n "$session_env" ] || { echo "FAIL - could not start a dual-monitor session"; cat "$WORK/session.err"; exit 1; }
eval "$session_env"
OWN_SESSION="$ORDELLA_E2E_DIR"
e2e_fresh_home
LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
mkdir -p "$WORK"

xdotool mousemove 100 100
check "dual: the application finishes launching" launch
check "dual: the button starts on the first monitor" wait_for 10 overlay_is "968,484,48,48"
start_xev 800 350 || echo "xev did not start"
check "with a compositing manager the window below shows at the button's corners" \
    wait_for 5 shows_button composited 968 484 48
stop_xev

# Drag the button by its centre onto the second monitor.
xdotool mousemove 992 508 mousedown 1
for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((992 + step * 241)) $((508 - step * 12))
    sleep 0.05
done
xdotool mouseup 1
check "the dragged button lies on the second monitor" wait_for 5 overlay_is "2896,388,48,48"
check "the drop is stored for that monitor" wait_for 5 bash -c "grep -q 'draggedOverlayPositionPerScreen' -r '$XDG_CONFIG_HOME'"

check "dual: quits for the restart" e2e_stop_app 10
xdotool mousemove 100 100
check "dual: relaunches" launch
check "after a restart the button is back where it was dropped" wait_for 10 overlay_is "2896,388,48,48"

# A press and release 3 pixels apart is a click, not a drag.
taps=$(count_logged "AirButtonView tapped")
xdotool mousemove 2920 412 mousedown 1 mousemove 2923 412 mousemove 2920 415 mouseup 1
check "a 3-px wiggle is a click" wait_for 5 bash -c "[ \$(grep -acF 'AirButtonView tapped' '$LOG') -gt $taps ]"
check "the recording overlay shares the button's centre" wait_for 10 overlay_is "2864,356,112,112"
xdotool mousemove 2966 412 click 1
check "dual: the cancel button cancels" wait_for 5 logged "recording/processing has been cancelled by the user"
check "dual: the button is back where it was" wait_for 10 overlay_is "2896,388,48,48"

# The second monitor goes away: new windows, and the button on the remaining one.
rebuilt=$(count_logged "OverlayScreenController.screenChanged()")
xrandr --delmonitor ordella-right >/dev/null
check "removing a monitor rebuilds the overlay windows" \
    wait_for 10 bash -c "[ \$(grep -acF 'OverlayScreenController.screenChanged()' '$LOG') -gt $rebuilt ]"
check "the button shows again on the remaining monitor" wait_for 10 overlay_is "968,484,48,48"
echo "    overlays: $(overlays | tr '\n' ' ')"
check "dual: quits with status 0 on SIGTERM" e2e_stop_app 10

e2e_finish
