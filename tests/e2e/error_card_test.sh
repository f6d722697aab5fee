#!/usr/bin/env bash
# An error card is readable where the floating button waits at its default place, the screen's
# centre: the card is stacked above the button, when it appears and after the button is raised again,
# the middle of the card shows the card and not the button, and the card's whole message is its
# accessible text. The error is a dictation refused because the recordings folder may not be written.
set -u
. "$(dirname "$0")/lib.sh"
e2e_require_session
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || e2e_skip "python3-pyatspi is not installed"
e2e_fresh_home
HERE="$(cd "$(dirname "$0")" && pwd)"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
RECORDINGS="$HOME/Documents/Ordella/recordings"
cleanup() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    xdotool keyup "${XK_ALT_R:-108}" 2>/dev/null
    bash "$E2E/target-window.sh" stop >/dev/null 2>&1
    chmod 700 "$RECORDINGS" 2>/dev/null
}
trap cleanup EXIT

logged() { grep -aqF -- "$1" "$LOG"; }
button_window() { xdotool search --onlyvisible --name '^Ordella overlay$' 2>/dev/null | head -n1 | grep .; }
# The card: the 320 x 240 window named after the application.
card_window() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Ordella v' 2>/dev/null); do
        xwininfo -id "$w" | grep -q 'Width: 320$' && xwininfo -id "$w" | grep -q 'Height: 240$' && echo "$w" && return 0
    done
    return 1
}
above() { /usr/bin/python3 "$HERE/helpers/stacking.py" "$1" "$2"; }
# The 32 x 32 pixels around the button's centre (the middle of its window) as the screen shows them:
# the card's red ground and white text only (a red channel above 200), nothing of the button's disc.
button_area_shows_card() {
    local png="$HOME/middle.png" x y w h other
    read -r x y w h < <(xwininfo -id "$(button_window)" | awk '/Absolute upper-left X/ { x = $4 }
        /Absolute upper-left Y/ { y = $4 } /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }')
    bash "$E2E/screenshot.sh" "$png" >/dev/null 2>&1 || return 1
    other=$(/usr/bin/python3 "$HERE/helpers/png_probe.py" dim "$png" $((x + w / 2 - 16)) $((y + h / 2 - 16)) 32 32) ||
        return 1
    echo "    around the button's centre: $other of 1024 pixels are not the card's"
    [ "$other" = 0 ]
}

mkdir -p "$RECORDINGS"
chmod 0500 "$RECORDINGS"
e2e_start_app_bound_by_modes
check "the application finishes launching and chooses the microphone" \
    wait_for 20 logged "selectOptimalInputDevice() - selected mic: Ordella_Microphone"
check "the floating button shows at its default place" wait_for 10 button_window
BUTTON=$(button_window)

bash "$E2E/target-window.sh" start >/dev/null || { echo "FAIL - target window did not start"; exit 1; }
bash "$E2E/target-window.sh" focus >/dev/null
xdotool keydown "${XK_ALT_R:-108}"
check "the start fails on the file, as logged" wait_for 10 logged "the recording could not start"
xdotool keyup "${XK_ALT_R:-108}"

MESSAGE="The recording could not be started: the folder \"$RECORDINGS\" is not writable. Please choose another recordings folder in Settings."
check "the error card shows" wait_for 15 card_window
check "the card is stacked above the floating button" above "$(card_window)" "$BUTTON"
check "the button does not show through the card" wait_for 10 button_area_shows_card
check "the card's accessible text is the whole message" wait_for 10 /usr/bin/python3 "$HERE/atspi_find.py" label "$MESSAGE"

# The button is raised again when the dictation state changes: a second try, refused as the first.
xdotool keydown "${XK_ALT_R:-108}"
check "a second start fails too" wait_for 10 bash -c "[ \$(grep -acF 'the recording could not start' '$LOG') -ge 2 ]"
xdotool keyup "${XK_ALT_R:-108}"
check "the floating button is back" wait_for 10 button_window
card_above_button() { above "$(card_window)" "$(button_window)"; }
check "the card stays above the button raised again" wait_for 10 card_above_button
check "the button still does not show through the card" wait_for 10 button_area_shows_card

e2e_finish
