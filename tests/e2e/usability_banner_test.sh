#!/usr/bin/env bash
# The usability banners on a display Ordella cannot drive: a private Xvfb without XTEST shows the red
# accessibility card, whose button opens the tutorial window; with no sound server the microphone
# card sits above it.
set -u
. "$(dirname "$0")/lib.sh"
e2e_require_session
command -v Xvfb >/dev/null || e2e_skip "no Xvfb"
e2e_fresh_home

LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
XVFB_PID=""
cleanup() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    [ -n "$XVFB_PID" ] && kill -TERM "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
}
trap cleanup EXIT

# A free display number of our own.
for n in $(seq 140 199); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { DISPLAY_NO=$n; break; }
done
Xvfb ":$DISPLAY_NO" -screen 0 1280x900x24 -nolisten tcp -extension XTEST >"$HOME/xvfb.out" 2>&1 &
XVFB_PID=$!
export DISPLAY=":$DISPLAY_NO"
wait_for 20 xdpyinfo || { echo "FAIL - private Xvfb did not start"; exit 1; }
check "the private display has no XTEST" bash -c "! xdpyinfo | grep -q XTEST"

logged() { grep -aqF -- "$1" "$LOG"; }
main_window() { xdotool search --onlyvisible --name "^Ordella v" 2>/dev/null | head -n1; }
tutorial_window() { xdotool search --onlyvisible --name "^Ordella v.* Tutorial$" 2>/dev/null | head -n1; }

# Red card rows of the main window, as "top bottom" bands (pixels close to the card's red).
red_bands() {
    xwd -silent -id "$1" | python3 -c '
import struct, sys
d = sys.stdin.buffer.read()
f = struct.unpack(">25I", d[:100])
hsize, w, h, bpp, bpl, ncolors = f[0], f[4], f[5], f[11], f[12], f[19]
pix = d[hsize + 12 * ncolors:]
n = bpp // 8
bands, start = [], None
for y in range(h):
    row = pix[y * bpl:y * bpl + n * w]
    red = sum(1 for x in range(0, w, 4) if row[x*n+2] > 220 and row[x*n+1] < 90 and row[x*n] < 80)
    if red > w // 16:
        start = y if start is None else start
    elif start is not None:
        bands.append((start, y)); start = None
if start is not None:
    bands.append((start, h))
print(" ".join("%d-%d" % b for b in bands))
'
}
# A card's message row is a red band at least 30 px high (the blue button splits each card).
card_tops() { red_bands "$1" | tr ' ' '\n' | awk -F- '$2 - $1 >= 30 { print $1 }'; }
band_count_is() { [ "$(card_tops "$1" | wc -l)" -eq "$2" ]; }

open_main_window() {
    "$ORDELLA_BIN" >/dev/null 2>&1
    wait_for 20 main_window
}

# ---- accessibility only ----
e2e_start_app
check "the application finishes launching" wait_for 30 logged "applicationDidBecomeActive() - appFinishedLaunching: true"
check "the check finds accessibility missing" wait_for 20 logged "checkUsability() - added warning: Accessibility Warning"
check "the main window opens" open_main_window
W=$(main_window)
check "one red card shows" wait_for 5 band_count_is "$W" 1
# The card's button: below the message row.
TOP=$(card_tops "$W" | head -n1)
GEOM=$(xdotool getwindowgeometry "$W")
WIDTH=$(echo "$GEOM" | awk '/Geometry/ { split($2, a, "x"); print a[1] }')
check "no tutorial window before the click" bash -c "[ -z \"\$(xdotool search --onlyvisible --name '^Ordella v.* Tutorial\$' 2>/dev/null)\" ]"
# No XTEST here: the pointer is warped and the click sent to the window directly.
xdotool mousemove --window "$W" $((WIDTH / 2 + 100)) $((TOP + 50)) 2>/dev/null
xdotool click --window "$W" 1 2>/dev/null
check "the card's button opens the tutorial window" wait_for 15 tutorial_window
e2e_stop_app 10 >/dev/null

# ---- no sound server: the microphone card above ----
PULSE_SERVER=unix:/nonexistent/ordella-no-sound e2e_start_app
check "the second launch finishes" wait_for 30 bash -c "[ \$(grep -acF 'appFinishedLaunching: true' '$LOG') -ge 2 ]"
check "the check finds the microphone missing" wait_for 20 logged "checkUsability() - added warning: Microphone Warning"
check "the main window opens again" open_main_window
W=$(main_window)
check "two red cards show" wait_for 5 band_count_is "$W" 2
check "the cards are listed microphone first" logged "UsabilityBannerView() - usageManager.activeWarnings: [Microphone Warning, Accessibility Warning]"

e2e_finish
