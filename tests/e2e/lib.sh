# Helpers for the desktop tests. Source it; needs the e2e session's environment (DISPLAY, PULSE_SERVER, ...).
# Each test gets its own HOME/XDG tree so settings, logs and the store start empty.

E2E="${ORDELLA_SHARED:-$ORDELLA_SOURCE_DIR/../shared}/e2e"
ORDELLA_BIN="${ORDELLA_BIN:-$ORDELLA_BUILD_DIR/bin/ordella}"
ORDELLA_PID=""

# e2e_skip <why>: leaves the test as skipped (exit 77) on a developer's machine without the session;
# where the session is required (ORDELLA_REQUIRE_SESSION=1, set by scripts/test.sh under CI) it fails.
e2e_skip() {
    if [ -n "${ORDELLA_REQUIRE_SESSION:-}" ] && [ "$ORDELLA_REQUIRE_SESSION" != 0 ]; then
        echo "FAIL - the desktop session is required (ORDELLA_REQUIRE_SESSION=1): $1"
        exit 1
    fi
    echo "SKIP: $1"
    exit 77
}

# The whole session: X server, session bus and sound server.
e2e_require_session() {
    if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
        e2e_skip "no X display (run through scripts/test.sh)"
    fi
    if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
        e2e_skip "no session bus (run through scripts/test.sh)"
    fi
    if ! command -v pactl >/dev/null || ! timeout 10 pactl info >/dev/null 2>&1; then
        e2e_skip "no sound server answers (run through scripts/test.sh)"
    fi
    e2e_release_stuck_keys
}

# For the tests that find the application's widgets over the accessibility bus.
e2e_require_accessibility() {
    e2e_require_session
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || e2e_skip "python3-pyatspi is not installed"
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# Two monitors side by side: this session when it has them, else a dual-layout session of the test's own,
# named in OWN_SESSION for the test to stop on exit.
e2e_use_dual_session() {
    OWN_SESSION=""
    [ "$(xrandr --listmonitors 2>/dev/null | head -n1 | awk '{print $2}')" = "2" ] && return 0
    local session_env="" session_err attempt
    session_err=$(mktemp "${TMPDIR:-/tmp}/ordella-dual-session.XXXXXX")
    # The session's own start check can miss its time on a loaded machine: the start is tried again.
    for attempt in 1 2 3; do
        session_env=$(ORDELLA_E2E_LAYOUT=dual bash "$E2E/session.sh" start 2>"$session_err") && break
        session_env=""
        echo "# starting the dual-monitor session, attempt $attempt: $(grep -m1 'timed out\|failed' "$session_err")"
    done
    rm -f "$session_err"
    [ -n "$session_env" ] || { echo "FAIL - could not start a dual-monitor session"; exit 1; }
    eval "$session_env"
    OWN_SESSION="$ORDELLA_E2E_DIR"
}

# The X server's keys that are down: key codes, one a line.
e2e_keys_down() {
    python3 - <<'PY'
import ctypes
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
display = x.XOpenDisplay(None)
keys = (ctypes.c_char * 32)()
x.XQueryKeymap(ctypes.c_void_p(display), keys)
for code in range(256):
    if keys.raw[code // 8] >> (code % 8) & 1:
        print(code)
PY
}

# A key left down by an earlier test (xdotool stops half-way when its window goes away between the press
# and the release) auto-repeats into every window that gets the focus: release whatever is down.
e2e_release_stuck_keys() {
    local code
    for code in $(e2e_keys_down 2>/dev/null); do
        xdotool keyup "$code" 2>/dev/null
    done
}

# e2e_key_to_window WINDOW KEY: a key for that window. When the press closes the window, xdotool's
# release fails and would leave the key down in the X server; it is released here in any case.
e2e_key_to_window() {
    xdotool key --window "$1" "$2" 2>/dev/null
    xdotool keyup "$2" 2>/dev/null
    return 0
}

e2e_fresh_home() {
    E2E_HOME=$(mktemp -d "${TMPDIR:-/tmp}/ordella-e2e-home.XXXXXX")
    # Removed once the test's shell has exited, however it ends (its own EXIT trap, a time-out's kill);
    # disowned, so a bare `wait` in a test does not wait for it.
    (tail --pid=$$ -f /dev/null; rm -rf -- "$E2E_HOME") </dev/null >/dev/null 2>&1 &
    disown $!
    export HOME="$E2E_HOME"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$HOME/Documents"
    # The keyring and the target window belong to the session, not to HOME: a test that was killed
    # (time-out) leaves its token or window behind, and the next test would start logged in or find
    # its window taken. A fresh user has neither.
    if command -v secret-tool >/dev/null; then
        timeout 10 secret-tool clear user accountToken >/dev/null 2>&1 || true
    fi
    if [ -n "${ORDELLA_E2E_DIR:-}" ] && [ -f "$ORDELLA_E2E_DIR/target-window.pid" ]; then
        echo "# an earlier test left its target window open: closed"
        bash "$E2E/target-window.sh" stop >/dev/null 2>&1
    fi
}

# Starts ordella in the background; its stdout/stderr go to $HOME/ordella.out.
e2e_start_app() {
    "$ORDELLA_BIN" "$@" >"$HOME/ordella.out" 2>&1 &
    ORDELLA_PID=$!
}

# Starts ordella as e2e_start_app does, bound by file modes like any user: root starts it without the
# capabilities that let it write anywhere.
e2e_start_app_bound_by_modes() {
    if [ "$(id -u)" = 0 ]; then
        command -v setpriv >/dev/null || e2e_skip "setpriv is not installed"
        setpriv --bounding-set=-dac_override,-dac_read_search "$ORDELLA_BIN" "$@" >"$HOME/ordella.out" 2>&1 &
        ORDELLA_PID=$!
    else
        e2e_start_app "$@"
    fi
}

# Sends SIGTERM and waits (at most $1 seconds, default 10); returns the exit status.
e2e_stop_app() {
    local limit=${1:-10} i
    [ -n "$ORDELLA_PID" ] || return 0
    kill -TERM "$ORDELLA_PID" 2>/dev/null || true
    for ((i = 0; i < limit * 10; i++)); do
        kill -0 "$ORDELLA_PID" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$ORDELLA_PID" 2>/dev/null; then
        echo "ordella did not quit within ${limit}s of SIGTERM"
        kill -KILL "$ORDELLA_PID" 2>/dev/null
        wait "$ORDELLA_PID" 2>/dev/null
        ORDELLA_PID=""
        return 124
    fi
    local rc=0
    wait "$ORDELLA_PID" || rc=$?
    ORDELLA_PID=""
    return $rc
}

# True while the application has a capture stream on the sound server (a source output of its process).
e2e_app_capturing() {
    [ -n "$ORDELLA_PID" ] && pactl list source-outputs 2>/dev/null | grep -qF "application.process.id = \"$ORDELLA_PID\""
}
e2e_app_not_capturing() { ! e2e_app_capturing; }

# Microseconds since the epoch.
e2e_now_us() { local t=$EPOCHREALTIME; echo $((10#${t%.*} * 1000000 + 10#${t#*.})); }

# wait_for <seconds> <command...>: polls the command every 0.1 s until it succeeds, for at most that
# many seconds of wall-clock time (on a loaded machine one poll of a python check can take a second).
wait_for() {
    local deadline=$(($(e2e_now_us) + $1 * 1000000))
    shift
    while :; do
        if "$@" >/dev/null 2>&1; then return 0; fi
        [ "$(e2e_now_us)" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# click ROLE NAME [more of the finder's arguments]: a left click in the middle of the widget that the
# test's own `wfind` (its accessibility-bus finder, printing "x y w h") finds on screen.
click() {
    local at
    at=$(wfind "$@") || return 1
    set -- $at
    [ $# -ge 2 ] || return 1
    xdotool mousemove "$1" "$2" click 1
}

# e2e_focus_window <window>: activates the window and waits (at most 5 s) until it holds the keyboard
# focus. The window manager's active window alone does not say where the next key goes.
e2e_focus_window() {
    local i
    for ((i = 0; i < 50; i++)); do
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
        timeout 2 xdotool windowactivate --sync "$1" >/dev/null 2>&1
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
        timeout 2 xdotool windowfocus --sync "$1" >/dev/null 2>&1
        sleep 0.1
    done
    return 1
}

# True when a window of ours is embedded in the system tray (a descendant of trayer's panel) and, when the
# test names its log ($LOG), the application started last has attached the tray's menu: the icon shows as
# the launch begins, the launch steps follow.
e2e_tray_icon_shown() {
    xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ { inpanel = 1; next } inpanel && /\("ordella" "Ordella"\)/ { found = 1 } END { exit !found }' || return 1
    [ -z "${LOG:-}" ] || [ -z "${ORDELLA_PID:-}" ] ||
        awk -v pid="$ORDELLA_PID" 'index($0, "main() - starting ") && index($0, ", pid " pid) { on = 1 }
            on && index($0, "AppDelegate.createStatusItem() - tray icon shown") { found = 1 } END { exit !found }' "$LOG" 2>/dev/null
}

# The status menu popped up from the tray icon: prints "<window> <x> <y> <width> <height>".
e2e_menu_popup() {
    # The status menu is an override-redirect window of ours, larger than the 22x22 tray icon; the
    # overlays ("Ordella overlay") and the alert cards ("Ordella v…") are such windows too.
    local w
    for w in $(xdotool search --onlyvisible --class ordella 2>/dev/null); do
        case "$(xdotool getwindowname "$w" 2>/dev/null)" in "Ordella overlay"* | "Ordella v"*) continue ;; esac
        xwininfo -id "$w" 2>/dev/null | awk -v w="$w" '/Override Redirect State: yes/ { o = 1 }
            /Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } /Width:/ { wd = $2 } /Height:/ { h = $2 }
            END { if (o && wd > 60 && h > 100) { print w, x, y, wd, h; found = 1 } exit !found }' && return 0
    done
    return 1
}

# The status menu popped up from the tray icon is shown.
e2e_menu_popup_shown() { e2e_menu_popup >/dev/null; }

# Clicks the status menu's last entry (press and release on it, as a user picks it).
e2e_menu_click_last_entry() {
    local w x y width height
    read -r w x y width height < <(e2e_menu_popup) || return 1
    xdotool mousemove $((x + width / 2)) $((y + height - 8)) click 1
}

# "x y" of the tray icon's centre on the screen.
e2e_tray_icon_position() {
    local icon
    icon=$(xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ { inpanel = 1; next }
        inpanel && /\("ordella" "Ordella"\)/ { print $1; exit }')
    [ -n "$icon" ] || return 1
    xwininfo -id "$icon" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x + int(w / 2), y + int(h / 2) }'
}

# Chooses the status menu's Cancel (its last entry while a dictation runs); true once the app logged it.
e2e_tray_cancel() {
    local x y log="$XDG_DATA_HOME/Ordella/logs/app_log.txt" before
    read -r x y < <(e2e_tray_icon_position) || return 1
    before=$(grep -acF 'AppMenuBar.didClickCancel()' "$log")
    xdotool mousemove "$x" "$y" click 1
    wait_for 5 e2e_menu_popup_shown || return 1
    e2e_menu_click_last_entry || return 1
    wait_for 5 bash -c "[ \$(grep -acF 'AppMenuBar.didClickCancel()' '$log') -gt $before ]"
}

# e2e_tray_choose <python test of an entry's title t> <the line the app logs for that entry>: opens the tray
# menu, walks down to the first entry the test accepts and chooses it with the keyboard (the first Down also
# logs the menu's titles, which tell how many entries lie above it); true once the app logged the choice.
e2e_tray_choose() {
    local match=$1 chosen=$2 x y titles downs before choices i
    read -r x y < <(e2e_tray_icon_position) || return 1
    choices=$(grep -acF -- "$chosen" "$LOG")
    before=$(grep -acF 'AppMenuBar.menu() - willHighlight: [' "$LOG")
    xdotool mousemove "$x" "$y" click 1
    wait_for 5 e2e_menu_popup_shown || return 1
    xdotool key Down
    wait_for 5 bash -c "[ \$(grep -acF 'AppMenuBar.menu() - willHighlight: [' '$LOG') -gt $before ]" || return 1
    titles=$(grep -aF 'AppMenuBar.menu() - willHighlight: [' "$LOG" | tail -n 1 | sed 's/.*willHighlight: \[//; s/\]$//')
    downs=$(/usr/bin/python3 -c "
import sys
items = [t.strip() for t in sys.argv[1].split(', ')]
entries = [t for t in items if t != 'separator']
print(next(i for i, t in enumerate(entries) if $match))" "$titles") || return 1
    for ((i = 0; i < downs; i++)); do xdotool key Down; done
    xdotool key Return
    wait_for 5 bash -c "[ \$(grep -acF -- '$chosen' '$LOG') -gt $choices ]"
}

# e2e_pixels <png> <x> <y> <w> <h>: "red=<fraction> white=<count>" inside the rectangle (of a PNG from screenshot.sh).
e2e_pixels() {
    /usr/bin/python3 - "$@" <<'PY'
import struct, sys, zlib
path, x0, y0, w, h = sys.argv[1], *map(int, sys.argv[2:6])
data = open(path, "rb").read()
pos, idat, width = 8, b"", 0
while pos < len(data):
    n, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b"IHDR":
        width = struct.unpack(">I", body[:4])[0]
    elif kind == b"IDAT":
        idat += body
    pos += 12 + n
raw = zlib.decompress(idat)          # written by screenshot.sh: RGB, filter 0 on every row
stride = 1 + 3 * width
red = white = total = 0
for y in range(y0, y0 + h):
    row = raw[y * stride + 1:(y + 1) * stride]
    for x in range(x0, x0 + w):
        r, g, b = row[3 * x:3 * x + 3]
        total += 1
        red += r > 200 and g < 110 and b < 110
        white += r > 230 and g > 230 and b > 230
print("red=%.3f white=%d" % (red / total, white))
PY
}

# e2e_red_card_at <png> <x> <y>: a red card centred on (x, y) with white text on it, as the error toasts show.
e2e_red_card_at() {
    local png=$1 cx=$2 cy=$3 stats red white
    stats=$(e2e_pixels "$png" $((cx - 150)) $((cy - 110)) 300 220)
    red=${stats#red=}; red=${red%% *}; white=${stats##*white=}
    echo "    card at $cx,$cy: $stats"
    # Mostly red, with a fair amount of white text (name, version, message, button) on it.
    awk -v r="$red" -v w="$white" 'BEGIN { exit !(r > 0.6 && w > 400) }' || return 1
    # Just outside the card nothing red.
    stats=$(e2e_pixels "$png" $((cx - 200)) $((cy - 3)) 30 6)
    red=${stats#red=}; red=${red%% *}
    awk -v r="$red" 'BEGIN { exit !(r < 0.05) }'
}

PASSED=0
FAILED=0
check() {
    local what=$1
    shift
    if "$@"; then
        PASSED=$((PASSED + 1)); echo "ok   - $what"
    else
        FAILED=$((FAILED + 1)); echo "FAIL - $what"
    fi
}

e2e_finish() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    if [ "$FAILED" -ne 0 ] && [ -f "$HOME/ordella.out" ]; then
        echo "--- ordella output ---"; tail -n 50 "$HOME/ordella.out"
    fi
    echo "$PASSED passed, $FAILED failed"
    [ "$FAILED" -eq 0 ]
}
