#!/usr/bin/env bash
# Error toasts in a real two-monitor desktop: one red card centred on every screen, one click closes
# them all, a repeated error shows nothing, a silenced message stays silenced after a restart, and
# typing into another application's window goes on while a toast appears.
#
# Toasts are raised through the test hook in tests/core/alerts/ToastSessionDriver.cpp (the core
# alerts with the real toast windows, driven over standard input).
set -u
. "$(dirname "$0")/lib.sh"
e2e_require_session
e2e_fresh_home

DRIVER="${ORDELLA_BUILD_DIR:-}/tests/ordella_core_alerts_tests"
[ -x "$DRIVER" ] || e2e_skip "$DRIVER is not built"

# Two monitors are the point: use a dual-layout session of our own unless this one has two heads.
OWN_SESSION=""
if [ "$(xrandr --listmonitors 2>/dev/null | head -n1 | awk '{print $2}')" != "2" ]; then
    outer_dir="${ORDELLA_E2E_DIR:-}"
    session_env=$(ORDELLA_E2E_LAYOUT=dual bash "$E2E/session.sh" start 2>"$HOME/session.err") || {
        echo "FAIL - could not start a dual-monitor session"; cat "$HOME/session.err"; exit 1; }
    eval "$session_env"
    OWN_SESSION="$ORDELLA_E2E_DIR"
fi

WORK="$HOME/toast"
mkdir -p "$WORK/config"
FIFO="$WORK/commands"
OUT="$WORK/driver.out"
DRIVER_PID=""

cleanup() {
    exec 3>&- 2>/dev/null || true
    [ -n "$DRIVER_PID" ] && kill "$DRIVER_PID" 2>/dev/null
    bash "$E2E/target-window.sh" stop >/dev/null 2>&1 || true
    if [ -n "$OWN_SESSION" ]; then
        ORDELLA_E2E_DIR="$OWN_SESSION" bash "$E2E/session.sh" stop >/dev/null 2>&1 || true
    fi
}
trap cleanup EXIT

start_driver() {
    rm -f "$FIFO" "$OUT"
    mkfifo "$FIFO"
    ORDELLA_TOAST_DRIVER_CONFIG="$WORK/config" QT_QPA_PLATFORM=xcb \
        "$DRIVER" --gtest_also_run_disabled_tests --gtest_filter=ToastSessionDriver.DISABLED_Serve \
        <"$FIFO" >"$OUT" 2>"$WORK/driver.err" &
    DRIVER_PID=$!
    exec 3>"$FIFO"
    wait_for 15 grep -qx ready "$OUT"
}

stop_driver() {
    echo quit >&3
    exec 3>&-
    wait "$DRIVER_PID" 2>/dev/null
    DRIVER_PID=""
}

send() { printf '%s\n' "$*" >&3; }
count() { grep -c "^$1" "$OUT" 2>/dev/null || true; }
# wait_count <prefix> <n>: until at least n lines start with prefix.
wait_count() { local p=$1 n=$2; wait_for 10 bash -c "[ \$(grep -c '^$p' '$OUT') -ge $n ]"; }

# Screen geometries as "x y w h" lines, from the monitors X reports.
mapfile -t SCREENS < <(xrandr --listmonitors | awk 'NR > 1 { split($3, g, "[/x+]"); print g[5], g[6], g[1], g[3] }')

# card_shown_on <png> <screen line>: red card centred on the screen with white text in it.
card_shown_on() {
    local png=$1 sx sy sw sh
    read -r sx sy sw sh <<<"$2"
    e2e_red_card_at "$png" $((sx + sw / 2)) $((sy + sh / 2))
}

no_card_on() {
    local png=$1 sx sy sw sh stats red
    read -r sx sy sw sh <<<"$2"
    stats=$(e2e_pixels "$png" $((sx + sw / 2 - 100)) $((sy + sh / 2 - 60)) 200 120)
    red=${stats#red=}; red=${red%% *}
    awk -v r="$red" 'BEGIN { exit !(r < 0.05) }'
}

every_screen() {
    local what=$1 png=$2 s
    for s in "${SCREENS[@]}"; do "$what" "$png" "$s" || return 1; done
}

shot() { bash "$E2E/screenshot.sh" "$WORK/$1.png" && echo "$WORK/$1.png"; }

check "the session has two monitors" test "${#SCREENS[@]}" -eq 2

TARGET=$(bash "$E2E/target-window.sh" start)
check "target window has the keyboard focus" test "$(xdotool getwindowfocus)" = "$TARGET"

start_driver
check "toast driver ready" grep -qx ready "$OUT"

# 1. Typing into another application's window goes on while a toast appears.
TYPED="the quick brown fox jumps over 13 lazy dogs while a toast shows"
xdotool type --delay 50 "$TYPED" &
TYPER=$!
sleep 0.6
send "error Quota exceeded for this month (e2e)"
check "one card per screen" wait_count "shown 2" 1
wait "$TYPER"
check "every typed character reached the target window" bash "$E2E/target-window.sh" wait "$TYPED" 10
check "the target window kept the keyboard focus" test "$(xdotool getwindowfocus)" = "$TARGET"
check "Glass then Basso played" bash -c "grep '^sound' '$OUT' | head -n2 | tr '\n' ' ' | grep -qx 'sound Glass sound Basso '"

PNG=$(shot shown)
check "a red card with text centred on each screen" every_screen card_shown_on "$PNG"
check "the cards carry the application name and version" \
    bash -c "xwininfo -root -tree | grep -c '\"Ordella v' | grep -qx 2"

# 2. One click on one card closes every card.
read -r _ cx cy cw ch _ < <(grep '^card' "$OUT" | tail -n1)
xdotool mousemove $((cx + cw / 2)) $((cy + 30)) click 1
check "one click closes the toasts" wait_count closed 1
sleep 0.3
PNG=$(shot closed)
check "no card left on any screen" every_screen no_card_on "$PNG"

# 3. The same error again (same dictation): nothing is shown.
send "error Quota exceeded for this month (e2e)"
sleep 1.5
check "a repeated error shows nothing" test "$(count shown)" -eq 1
PNG=$(shot repeated)
check "no card after the repeated error" every_screen no_card_on "$PNG"

# 4. "Never show this again." survives a restart.
send "error-never Warning: hot key collision (e2e)"
check "the warning card shows" wait_count "shown 2" 2
read -r _ _ _ _ _ _ bx by < <(grep '^card' "$OUT" | tail -n1)
check "the card offers the switch" test "$bx" -ge 0
xdotool mousemove "$bx" "$by" click 1
check "ticking the switch closes the toasts" wait_count closed 2
stop_driver
check "the digest was stored" grep -q "messagesToNeverShowAgain" -r "$WORK/config"

start_driver
send "error-never Warning: hot key collision (e2e)"
sleep 1.5
check "the silenced warning stays hidden after a restart" test "$(count shown)" -eq 0
send "error A different message (e2e)"
check "other messages still show" wait_count "shown 2" 1
stop_driver

e2e_finish
