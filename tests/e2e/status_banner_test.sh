#!/usr/bin/env bash
# The status banner over the main window's panes: the login's "we sent a code" message shows as a light
# card while the code is awaited and goes when the login completes. (The emulator cannot send a refusal
# that carries a login message, so the banner's own time-out is left to the unit tests.)
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_session
command -v secret-tool >/dev/null || e2e_skip "no secret-tool"
e2e_fresh_home

cleanup() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    e2e_stop_emulator
    secret-tool clear user accountToken 2>/dev/null
    rm -rf "$E2E_HOME"
}
trap cleanup EXIT
secret-tool clear user accountToken 2>/dev/null

# The banner card is drawn in the controls' light background over the pane's grey, 164 px down and
# 120 px high: most of a strip in its upper part is light while it shows, none while it does not.
# (The strip stays left of the floating button's default place.)
banner_fraction() {
    local png="$HOME/banner.png"
    # No screenshot, no fraction: the callers' checks fail rather than read it as "banner gone".
    bash "$E2E/screenshot.sh" "$png" "$W" >/dev/null 2>&1 || return 1
    python3 - "$png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
pos, idat, width = 8, b"", 0
while pos < len(data):
    n, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b"IHDR":
        width = struct.unpack(">I", body[:4])[0]
    elif kind == b"IDAT":
        idat += body
    pos += 12 + n
raw = zlib.decompress(idat)
stride = 1 + 3 * width
light = total = 0
for y in range(172, 200, 2):
    row = raw[y * stride + 1:(y + 1) * stride]
    for x in range(200, 560, 2):
        total += 1
        light += min(row[3 * x:3 * x + 3]) >= 245
print("%.2f" % (light / total))
PY
}
banner_shown() { local f; f=$(banner_fraction) && awk -v f="$f" 'BEGIN { exit !(f > 0.9) }'; }
banner_gone() { local f; f=$(banner_fraction) && awk -v f="$f" 'BEGIN { exit !(f < 0.1) }'; }

e2e_start_emulator
e2e_start_app
check "the application finishes launching" wait_for 30 e2e_log_has "appFinishedLaunching: true"
check "the main window opens" e2e_open_main_window
W=$(e2e_main_window)
check "the e-mail form shows" wait_for 10 e2e_login_screen_is emailEntry
check "no banner shows before the login" banner_gone

# ---- the login's message stays while the code is awaited ----
xdotool type --delay 30 "banner@example.com"
xdotool key Return
check "the login waits for its code" wait_for 20 e2e_login_screen_is waitingForOtp
check "the banner is shown" wait_for 10 bash -c "[ \$(grep -acF 'BottomBannerView() - init with message: ' '$XDG_DATA_HOME/Ordella/logs/app_log.txt') -ge 1 ]"
check "the banner card is on screen" wait_for 5 banner_shown
code=$(e2e_emulator_control info | python3 -c 'import json,sys; print(json.load(sys.stdin)["code"])')
xdotool type --delay 30 "$code"
xdotool key Return
check "the login completes" wait_for 20 e2e_login_screen_is loggedIn
check "the completed login takes the banner away" wait_for 10 banner_gone

e2e_finish
