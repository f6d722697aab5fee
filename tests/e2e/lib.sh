# Helpers for the desktop tests. Source it; needs the e2e session's environment (DISPLAY, PULSE_SERVER, ...).
# Each test gets its own HOME/XDG tree so settings, logs and the store start empty.

E2E="${ORDELLA_SHARED:-$ORDELLA_SOURCE_DIR/../shared}/e2e"
ORDELLA_BIN="${ORDELLA_BIN:-$ORDELLA_BUILD_DIR/bin/ordella}"
ORDELLA_PID=""

e2e_require_session() {
    if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
        echo "SKIP: no X display (run through scripts/test.sh)"
        exit 77
    fi
}

e2e_fresh_home() {
    E2E_HOME=$(mktemp -d "${TMPDIR:-/tmp}/ordella-e2e-home.XXXXXX")
    export HOME="$E2E_HOME"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$HOME/Documents"
}

# Starts ordella in the background; its stdout/stderr go to $HOME/ordella.out.
e2e_start_app() {
    "$ORDELLA_BIN" "$@" >"$HOME/ordella.out" 2>&1 &
    ORDELLA_PID=$!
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

# wait_for <seconds> <command...>: polls the command every 0.1 s until it succeeds.
wait_for() {
    local limit=$1 i
    shift
    for ((i = 0; i < limit * 10; i++)); do
        if "$@" >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    return 1
}

# True when a window of ours is embedded in the system tray (a descendant of trayer's panel).
e2e_tray_icon_shown() {
    xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ { inpanel = 1; next } inpanel && /\("ordella" "Ordella"\)/ { found = 1 } END { exit !found }'
}

# The status menu popped up from the tray icon is shown.
e2e_menu_popup_shown() {
    # The status menu is an override-redirect window of ours, larger than the 22x22 tray icon.
    local w geometry width height
    for w in $(xdotool search --onlyvisible --class ordella 2>/dev/null); do
        xwininfo -id "$w" | grep -q "Override Redirect State: yes" || continue
        geometry=$(xdotool getwindowgeometry "$w" | awk '/Geometry/ { print $2 }')
        width=${geometry%x*}
        height=${geometry#*x}
        [ "$width" -gt 60 ] && [ "$height" -gt 100 ] && return 0
    done
    return 1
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
