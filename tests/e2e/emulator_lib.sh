# Helpers for desktop tests that talk to the backend emulator. Source after lib.sh.
# e2e_start_emulator [emulator flags…] starts it on free ports and exports ORDELLA_BACKEND_URL;
# e2e_login EMAIL logs in through the Main tab as a user would.

EMU_DIR=""
EMU_PID=""
BACKEND=""

e2e_start_emulator() {
    EMU_DIR=$(mktemp -d "${TMPDIR:-/tmp}/ordella-e2e-emulator.XXXXXX")
    python3 "$E2E/../backend-emulator/ordella_backend.py" --port 0 --journal "$EMU_DIR/journal.jsonl" --quiet "$@" \
        >"$EMU_DIR/out" 2>"$EMU_DIR/err" &
    EMU_PID=$!
    if ! wait_for 60 grep -qx ready "$EMU_DIR/out"; then
        echo "FAIL - the backend emulator did not start"
        cat "$EMU_DIR/err"
        exit 1
    fi
    BACKEND=$(awk '$1 == "backend" { print $2 }' "$EMU_DIR/out")
    export ORDELLA_BACKEND_URL="$BACKEND"
}

e2e_stop_emulator() {
    if [ -n "$EMU_PID" ]; then
        kill -TERM "$EMU_PID" 2>/dev/null
        wait "$EMU_PID" 2>/dev/null
        EMU_PID=""
    fi
    [ -n "$EMU_DIR" ] && rm -rf "$EMU_DIR"
    EMU_DIR=""
}

# e2e_emulator_control PATH [JSON] — a request to the emulator's control interface; prints the reply.
e2e_emulator_control() {
    python3 - "$BACKEND/_emulator/$1" "${2:-}" <<'PY'
import sys, urllib.request
url, body = sys.argv[1], sys.argv[2]
request = urllib.request.Request(url, data=body.encode() if body else None, method="POST" if body else "GET")
print(urllib.request.urlopen(request, timeout=10).read().decode())
PY
}

# e2e_emulator_fault SERVER FAULT|null — sets or clears a server's fault at run time.
e2e_emulator_fault() {
    local fault=$2
    [ "$fault" = null ] || fault="\"$fault\""
    e2e_emulator_control fault "{\"server\": \"$1\", \"fault\": $fault}" >/dev/null
}

# e2e_emulator_config JSON — changes the emulator's knobs at run time.
e2e_emulator_config() {
    e2e_emulator_control config "$1" >/dev/null
}

# e2e_journal_count ENDPOINT [SERVER] — requests of that endpoint (and server) journaled so far.
e2e_journal_count() {
    python3 - "$EMU_DIR/journal.jsonl" "$1" "${2:-}" <<'PY'
import json, sys
path, endpoint, server = sys.argv[1:4]
n = 0
try:
    for line in open(path):
        e = json.loads(line)
        if e.get("endpoint") == endpoint and (not server or e.get("server") == server):
            n += 1
except FileNotFoundError:
    pass
print(n)
PY
}

e2e_log_has() { grep -aqF -- "$1" "$XDG_DATA_HOME/Ordella/logs/app_log.txt"; }

# The main window: titled like the alert cards and overlays, but far larger than they are, and like the
# AI Actions Dialog up to the version.
e2e_main_window() {
    local w
    for w in $(xdotool search --onlyvisible --name "^Ordella v" 2>/dev/null); do
        case "$(xdotool getwindowname "$w" 2>/dev/null)" in *" AI Actions Dialog") continue ;; esac
        xwininfo -id "$w" 2>/dev/null | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { exit !(w >= 500 && h >= 400) }' &&
            echo "$w" && return 0
    done
    return 1
}

# Opens the main window (a second launch asks the running one to show it) and waits for its focus.
e2e_open_main_window() {
    "$ORDELLA_BIN" >/dev/null 2>&1
    wait_for 15 e2e_main_window || return 1
    e2e_focus_window "$(e2e_main_window)"
}

# Closes the main window as a user does: Escape while it holds the keyboard focus.
e2e_close_main_window() {
    local w
    w=$(e2e_main_window) || return 0
    e2e_focus_window "$w" || return 1
    xdotool key Escape
    wait_for 10 e2e_main_window_gone
}

e2e_login_screen_is() {
    [ "$(grep -aF 'LoginAndRegistrationViewNew - screen: ' "$XDG_DATA_HOME/Ordella/logs/app_log.txt" | tail -n1 |
        sed 's/.*screen: //')" = "$1" ]
}

# e2e_login EMAIL — the e-mail and Return, then the emulator's code and Return; closes the window after.
e2e_login() {
    e2e_open_main_window || return 1
    wait_for 10 e2e_login_screen_is emailEntry || return 1
    xdotool type --delay 30 "$1"
    xdotool key Return
    wait_for 20 e2e_login_screen_is waitingForOtp || return 1
    local code
    code=$(e2e_emulator_control info | python3 -c 'import json,sys; print(json.load(sys.stdin)["code"])')
    xdotool type --delay 30 "$code"
    xdotool key Return
    wait_for 20 e2e_login_screen_is loggedIn || return 1
    e2e_close_main_window
}

e2e_main_window_gone() { ! e2e_main_window >/dev/null; }
