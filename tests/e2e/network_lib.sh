# A network of the test's own: a private bus plays the system bus (the session has no NetworkManager, and the
# machine's must not be touched) and a stand-in NetworkManager on it publishes the state the test sets.
# Source after lib.sh; needs python3-gi and dbus-daemon (skips without them).
#   network_start STATE   starts the bus and the stand-in; exports SYSTEM_BUS for the application
#   network set STATE     changes the state the stand-in announces
#   network_cleanup       stops both (call from the test's EXIT trap)
NM_DISCONNECTED=20
NM_CONNECTED_GLOBAL=70
NETWORK_HELPERS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/helpers
BUS_DIR=""
BUS_PID=""
NM_PID=""

/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null || e2e_skip "python3-gi is not installed"
command -v dbus-daemon >/dev/null || e2e_skip "dbus-daemon is not installed"

network() { DBUS_SYSTEM_BUS_ADDRESS="$SYSTEM_BUS" /usr/bin/python3 "$NETWORK_HELPERS/network_manager_standin.py" "$@"; }

network_start() {
    BUS_DIR=$(mktemp -d "${TMPDIR:-/tmp}/ordella-e2e-system-bus.XXXXXX")
    dbus-daemon --session --address="unix:path=$BUS_DIR/bus" --nofork --nopidfile --print-address \
        >"$BUS_DIR/address" 2>"$BUS_DIR/bus.err" &
    BUS_PID=$!
    wait_for 10 grep -q . "$BUS_DIR/address" || { echo "FAIL - the private bus did not start"; cat "$BUS_DIR/bus.err"; return 1; }
    SYSTEM_BUS=$(head -n1 "$BUS_DIR/address")
    export SYSTEM_BUS
    network serve "$1" >"$BUS_DIR/nm.out" 2>"$BUS_DIR/nm.err" &
    NM_PID=$!
    wait_for 10 grep -qx ready "$BUS_DIR/nm.out" || { echo "FAIL - the NetworkManager stand-in did not start"; cat "$BUS_DIR/nm.err"; return 1; }
}

network_cleanup() {
    [ -n "$NM_PID" ] && kill "$NM_PID" 2>/dev/null && wait "$NM_PID" 2>/dev/null
    [ -n "$BUS_PID" ] && kill "$BUS_PID" 2>/dev/null && wait "$BUS_PID" 2>/dev/null
    [ -n "$BUS_DIR" ] && rm -rf "$BUS_DIR"
    return 0
}

# A dictation while the network is down: the shortcut ends in the offline alert's red toast and the
# application is idle again; nothing is recorded, uploaded or inserted, and the clipboard stays the user's.
# Needs dictation_lib.sh, LOG and log_count; leaves uploads_before for the checks that follow.
network_offline_dictation_is_refused() {
    local rows_before files_before toasts_before idle_before
    prepare_target
    rows_before=$(history_count)
    files_before=$(recording_count)
    uploads_before=$(e2e_journal_count transcribe)
    toasts_before=$(log_count "showODLToast()")
    idle_before=$(log_count "caller: setupMenuWithMainMenu()")
    say_while_holding "Nobody can hear this sentence right now."
    check "down: the shortcut is refused as offline" wait_for 10 e2e_log_has "- error: networkError"
    check "down: the alert is shown as a toast" wait_for 10 bash -c "[ \$(grep -acF 'showODLToast()' '$LOG') -gt $toasts_before ]"
    check "down: the toast's red card shows on the screen" wait_for 10 offline_toast_on_screen
    # A recording would be uploaded and its text inserted before the application is idle again.
    check "down: the application returns to idle" wait_for 30 bash -c \
        "[ \$(grep -acF 'caller: setupMenuWithMainMenu()' '$LOG') -gt $idle_before ]"
    check "down: nothing inserted" [ -z "$(target_text)" ]
    check "down: the clipboard is the user's" clipboard_is_users
    check "down: no recording file" [ "$(recording_count)" -eq "$files_before" ]
    check "down: no history row" [ "$(history_count)" -eq "$rows_before" ]
    check "down: nothing uploaded" [ "$(e2e_journal_count transcribe)" -eq "$uploads_before" ]
}

# The offline alert's red card in the middle of the screen.
offline_toast_on_screen() {
    local w h
    read -r w h < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
    bash "$E2E/screenshot.sh" "$HOME/offline-toast.png" >/dev/null 2>&1 &&
        e2e_red_card_at "$HOME/offline-toast.png" $((w / 2)) $((h / 2))
}
