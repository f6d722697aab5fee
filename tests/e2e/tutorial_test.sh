#!/usr/bin/env bash
# The permission tutorial on a desktop whose sound server offers no microphone: the microphone
# card's button opens the tutorial window, "Cancel" closes it, and it closes by itself once an
# input source appears on the sound server, without any click.
set -u
. "$(dirname "$0")/lib.sh"
e2e_require_session
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || e2e_skip "python3-pyatspi is not installed"
command -v pulseaudio >/dev/null || e2e_skip "pulseaudio is not installed"
e2e_fresh_home

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
HERE=$(cd "$(dirname "$0")" && pwd)
LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
PA_PID=""
cleanup() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    [ -n "$PA_PID" ] && kill -TERM "$PA_PID" 2>/dev/null && wait "$PA_PID" 2>/dev/null
}
trap cleanup EXIT

# ---- a sound server of our own: a speaker (and so its monitor), no input ----
PA="$HOME/pulse"
mkdir -p "$PA"
cat >"$PA/pulse.pa" <<EOF
load-module module-native-protocol-unix auth-anonymous=1 socket=$PA/native
load-module module-null-sink sink_name=quiet_speaker
set-default-sink quiet_speaker
EOF
# Off the session's buses: its own sound server already holds the PulseAudio name there.
env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS HOME="$PA" XDG_CONFIG_HOME="$PA" PULSE_RUNTIME_PATH="$PA" PULSE_STATE_PATH="$PA" \
    pulseaudio -n -F "$PA/pulse.pa" --daemonize=no --system=false --exit-idle-time=-1 --realtime=no \
    --high-priority=no --use-pid-file=no --log-target=stderr </dev/null >"$PA/log" 2>&1 &
PA_PID=$!
export PULSE_SERVER="unix:$PA/native"
check "the private sound server answers" wait_for 10 pactl info

logged() { grep -aqF -- "$1" "$LOG" 2>/dev/null; }
wfind() { /usr/bin/python3 "$HERE/atspi_find.py" "$@"; }
main_window() {
    local w
    for w in $(xdotool search --onlyvisible --name "^Ordella v" 2>/dev/null); do
        xdotool getwindowname "$w" 2>/dev/null | grep -q "Tutorial$" && continue
        echo "$w" && return 0
    done
    return 1
}
tutorial_window() { xdotool search --onlyvisible --name "^Ordella v.* Tutorial$" 2>/dev/null | head -n1 | grep .; }
tutorial_gone() { ! tutorial_window >/dev/null; }
# box WINDOW: "x y w h" on the screen.
box() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}
# click_in WINDOW ROLE NAME [--prefix]: clicks the first such widget that lies inside that window.
click_in() {
    local window=$1 role=$2 name=$3 wx wy ww wh i x y
    shift 3
    read -r wx wy ww wh < <(box "$window") || return 1
    for i in 0 1 2 3 4 5; do
        read -r x y _ < <(wfind "$role" "$name" "$i" "$@") || return 1
        if [ "$x" -ge "$wx" ] && [ "$x" -lt $((wx + ww)) ] && [ "$y" -ge "$wy" ] && [ "$y" -lt $((wy + wh)) ]; then
            xdotool mousemove "$x" "$y" click 1
            return 0
        fi
    done
    return 1
}
MIC_HELP="Start a sound server"
open_from_card() {
    local w
    w=$(main_window) || return 1
    xdotool windowactivate --sync "$w" >/dev/null 2>&1
    wait_for 10 click_in "$w" "push button" "$MIC_HELP" --prefix || return 1
    wait_for 10 tutorial_window
}
large_enough() {
    local w h
    read -r _ _ w h < <(box "$(tutorial_window)") || return 1
    [ "$w" -ge 640 ] && [ "$h" -ge 480 ]
}

# ---- no input source: the microphone card, its button opens the tutorial ----
e2e_start_app
check "Ordella starts" wait_for 30 logged "applicationDidBecomeActive() - appFinishedLaunching: true"
check "the check finds the microphone missing" wait_for 20 logged "checkUsability() - added warning: Microphone Warning"
"$ORDELLA_BIN" >/dev/null 2>&1 # a second launch shows the main window
check "the main window opens" wait_for 20 main_window
check "no tutorial window before the click" tutorial_gone
check "the microphone card's button opens the tutorial window" open_from_card
check "the tutorial window is at least 640 x 480" large_enough
check "the tutorial explains the microphone" wait_for 10 wfind label "Microphone Access"
check "the opening is logged" logged "TutorialView opened with UserTutorialItem: microphone"

TUTORIAL=$(tutorial_window)
check "\"Cancel\" closes the tutorial window" wait_for 10 click_in "$TUTORIAL" "push button" "Cancel"
check "the window is gone after Cancel" wait_for 10 tutorial_gone
check "the main window stays" main_window

# ---- an input source appears: the open tutorial closes by itself ----
check "the card's button opens the tutorial again" open_from_card
MODULE=$(pactl load-module module-null-source source_name=plugged_microphone)
check "a new input source is loaded" test -n "$MODULE"
check "the tutorial closes by itself once the microphone is there" wait_for 15 tutorial_gone
check "the warning is gone" wait_for 10 logged "checks finished, active warnings: []"
check "the main window stays open" main_window

check "quits with status 0" e2e_stop_app 10
e2e_finish
