#!/usr/bin/env bash
# The application shell on a real desktop: launch order, tray icon and its menu, the main window with
# its sidebar, Escape, a second launch that brings the window back, launch at login, the taskbar
# entry, an update offer from a local feed, and a clean quit on SIGTERM.
set -u
. "$(dirname "$0")/lib.sh"
e2e_require_session
e2e_fresh_home

LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
# The floating button floats above every window, the main window's sidebar included: this test looks at
# the window's own pixels, so the button stays off.
mkdir -p "$XDG_CONFIG_HOME/Ordella"
printf '[General]\nfloatingButtonActivation=false\n' >"$XDG_CONFIG_HOME/Ordella/Ordella.conf"
SHOTS="${ORDELLA_E2E_ARTIFACTS:-$HOME}"

log_has() { grep -qF -- "$1" "$LOG" 2>/dev/null; }
visible_window() { xdotool search --onlyvisible --name "^$1" 2>/dev/null | head -n1; }
main_window() { visible_window "Ordella v"; }

# Log lines (without time stamp and level) in file order.
log_messages() { sed -e 's/^[^]]*\]: //' "$LOG"; }

launch_steps_in_order() {
    local previous=0 step line
    line=$(log_messages | grep -n -F "AppDelegate.init() – initializing" | head -n1 | cut -d: -f1)
    [ -n "$line" ] || return 1
    previous=$line
    for step in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 16 17 18 19 20; do
        line=$(log_messages | grep -n -F "applicationDidFinishLaunching() - $step. " | head -n1 | cut -d: -f1)
        [ -n "$line" ] && [ "$line" -gt "$previous" ] || { echo "step $step out of order"; return 1; }
        previous=$line
    done
}

# The sidebar shows its rows: the log names them and the left part of the window holds the
# selection highlight of the Main row, which the pane side does not.
sidebar_shown() {
    local window=$1
    log_has "AppDelegate.createMainWindow() - sidebar: " || return 1
    log_messages | grep -F "AppDelegate.createMainWindow() - sidebar: " | grep -qF "Main" || return 1
    xwd -silent -id "$window" | /usr/bin/python3 -c '
import struct, sys
d = sys.stdin.buffer.read()
f = struct.unpack(">25I", d[:100])
hsize, w, h, bpp, bpl, ncolors, byte_order = f[0], f[4], f[5], f[11], f[12], f[19], f[7]
n = bpp // 8
pix = d[hsize + 12 * ncolors:]
def highlighted(x0, x1):
    count = 0
    for y in range(0, h, 2):
        row = pix[y * bpl:y * bpl + n * w]
        for x in range(x0, x1, 2):
            p = row[x * n:x * n + 3]
            b, g, r = (p[0], p[1], p[2]) if byte_order == 0 else (p[2], p[1], p[0])
            if b > 150 and r < 120 and b - r > 60:
                count += 1
    return count
left = highlighted(0, min(w, 150))
right = highlighted(w // 2, w)
# The Main tab pane has blue of its own (the focused e-mail field, the default button): the sidebar
# row must still hold more of the selection colour than the whole right half.
sys.exit(0 if left > 50 and right < left else 1)
'
}

window_gone() { [ -z "$(main_window)" ]; }
window_back() { [ -n "$(main_window)" ]; }

# A feed on this machine offering a newer release: the start-up check offers it once Ordella is idle.
FEED_DIR=$(mktemp -d "${TMPDIR:-/tmp}/ordella-feed.XXXXXX")
cat >"$FEED_DIR/appcast.xml" <<'XML'
<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
<channel><title>Ordella</title><link>http://127.0.0.1/</link>
<item><title>Ordella 99.0.0</title><link>http://127.0.0.1/releases/99.0.0</link>
<sparkle:version>9900</sparkle:version><sparkle:shortVersionString>99.0.0</sparkle:shortVersionString></item>
</channel></rss>
XML
FEED_PORT=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/bin/python3 -m http.server "$FEED_PORT" --bind 127.0.0.1 --directory "$FEED_DIR" >/dev/null 2>&1 &
FEED_PID=$!
cleanup() { kill "$FEED_PID" 2>/dev/null; rm -rf "$FEED_DIR"; }
trap cleanup EXIT
wait_for 5 /usr/bin/python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$FEED_PORT/appcast.xml')"
export ORDELLA_APPCAST_URL="http://127.0.0.1:$FEED_PORT/appcast.xml"
# The network stack and its update check start a minute after launch; here after a second.
export ORDELLA_NETWORK_START_DELAY_MS=1000

STARTED=$(date +%s%N)
e2e_start_app
check "tray icon is embedded in the system tray" wait_for 15 e2e_tray_icon_shown
echo "     (tray icon after $(( ($(date +%s%N) - STARTED) / 1000000 )) ms, process start included)"
check "the log shows the construction and the launch steps in order" wait_for 10 launch_steps_in_order
check "the main window opens" wait_for 10 window_back
MAIN=$(main_window)
# The update offer may come up in front meanwhile; the selection shows in its colour only while the
# main window is active.
e2e_focus_window "$MAIN"
check "the main window shows its sidebar" wait_for 5 sidebar_shown "$MAIN"
AUTOSTART="$XDG_CONFIG_HOME/autostart/ordella.desktop"
check "first launch writes the autostart entry" test -f "$AUTOSTART"
autostart_stamp() { stat -c '%i %.9Y' "$AUTOSTART" 2>/dev/null; }
AUTOSTART_STAMP=$(autostart_stamp)
offer_shown() { [ -n "$(visible_window "A new version of Ordella is available!")" ]; }
check "the start-up check offers the newer release" wait_for 30 offer_shown
OFFER=$(visible_window "A new version of Ordella is available!")
# Escape declines the offer once its window holds the keyboard focus.
check "the offer takes the keyboard focus" e2e_focus_window "$OFFER"
xdotool key Escape
offer_gone() { [ -z "$(visible_window "A new version of Ordella is available!")" ]; }
check "declining the offer closes it" wait_for 5 offer_gone
check "declining the offer is logged" wait_for 5 log_has "updater() - (willInstallUpdateOnQuit) - user clicked 'Not now'"

# The tray icon opens the status menu on a left click.
read -r TX TY < <(e2e_tray_icon_position)
xdotool mousemove "$TX" "$TY" click 1
check "a click on the tray icon opens the status menu" wait_for 5 e2e_menu_popup_shown
check "the menu was rebuilt as it opened" log_has "AppMenuBar.menuWillOpen()"
# The session's microphone is listed and marked as the chosen one.
check "the microphone submenu marks the chosen source" wait_for 5 bash -c "grep -q 'AppMenuBar.rebuildMicrophoneSubmenu() - \[x\] ' '$LOG'"
bash "$E2E/screenshot.sh" "$SHOTS/shell-tray-menu.png" >/dev/null 2>&1
xdotool key Escape
menu_closed() { ! e2e_menu_popup_shown; }
check "the status menu closes" wait_for 5 menu_closed

# Escape on the main window closes it.
MAIN=$(main_window)
check "the main window takes the keyboard focus" e2e_focus_window "$MAIN"
xdotool key Escape
check "Escape closes the main window" wait_for 5 window_gone
check "Escape is logged" log_has "AppDelegate.keyDown() - closing mainWindow"

# A second launch asks the first to bring its window back, then exits.
timeout 10 "$ORDELLA_BIN" >"$HOME/second.out" 2>&1
SECOND=$?
check "a second launch exits with status 0" test "$SECOND" -eq 0
check "the running Ordella brings its main window forward" wait_for 10 window_back
check "the reopen is logged" log_has "applicationShouldHandleReopen() - hasVisibleWindows: false"
check "the first Ordella keeps running" kill -0 "$ORDELLA_PID"

check "the autostart entry is not written again" test "$(autostart_stamp)" = "$AUTOSTART_STAMP"
check "the log names one autostart write" test "$(grep -c 'autostart entry written' "$LOG")" -eq 1

stop_cleanly() { e2e_stop_app 10; }
check "quits with status 0 on SIGTERM" stop_cleanly
check "the quit is logged" log_has "main() - Ordella quits"

# Without the Dock icon setting the main window has no taskbar entry.
CONF="$XDG_CONFIG_HOME/Ordella/Ordella.conf"
if grep -q '^appShowDockIcon=' "$CONF" 2>/dev/null; then
    sed -i 's/^appShowDockIcon=.*/appShowDockIcon=false/' "$CONF"
elif grep -q '^\[General\]' "$CONF" 2>/dev/null; then
    sed -i 's/^\[General\]$/[General]\nappShowDockIcon=false/' "$CONF"
else
    printf '[General]\nappShowDockIcon=false\n' >>"$CONF"
fi
unset ORDELLA_APPCAST_URL
e2e_start_app
check "the main window opens again" wait_for 10 window_back
skips_taskbar() { xprop -id "$(main_window)" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR; }
check "with the Dock icon off the main window skips the taskbar" wait_for 5 skips_taskbar
check "quits with status 0 on SIGTERM again" stop_cleanly

e2e_finish
