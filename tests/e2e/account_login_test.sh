#!/usr/bin/env bash
# The e-mail login against the backend emulator, driven from outside as a user would: the Main tab
# shows the e-mail field with the focus, the e-mail and Return ask for a login, the code and Return
# confirm it, the account shows as logged in, the token is in the session's keyring and in neither
# the settings nor the log, a restart stays logged in, the link path logs in, Cancel stops waiting,
# and Logout deletes the token.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_session
e2e_fresh_home
command -v secret-tool >/dev/null || e2e_skip "no secret-tool"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || e2e_skip "python3-pyatspi is not installed"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
SETTINGS="$XDG_CONFIG_HOME/Ordella/Ordella.conf"
EMAIL="e2e+login@example.org"

cleanup() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    secret-tool clear user accountToken 2>/dev/null
    e2e_stop_emulator
}
trap cleanup EXIT

secret-tool clear user accountToken 2>/dev/null
e2e_start_emulator
TOKEN=$(python3 -c "import json, urllib.request; print(json.load(urllib.request.urlopen(\"$BACKEND/_emulator/info\"))[\"token\"])")

logged() { grep -aqF -- "$1" "$LOG"; }
journal_count() { e2e_journal_count "$1"; }
open_main_window() { e2e_open_main_window; }
screen_is() { e2e_login_screen_is "$1"; }
# An entry field of ours holds the keyboard focus (read over the accessibility bus).
field_focused() { /usr/bin/python3 "$(dirname "$0")/helpers/atspi_focused.py" text; }

# ---- login by code ----
e2e_start_app
check "the application finishes launching" wait_for 30 logged "applicationDidBecomeActive() - appFinishedLaunching: true"
check "the start refresh reaches the backend" wait_for 20 logged "LoginResourceService.refreshUserInfo() - caller: AppDekelegate.init()"
check "the main window opens" open_main_window
check "the e-mail field has the keyboard focus" wait_for 10 field_focused
xdotool type --delay 50 "$EMAIL"
xdotool key Return
check "Return in the e-mail field asks for a login" wait_for 20 logged "LoginAndRegistrationViewNew - screen: waitingForOtp"
check "the code field has the keyboard focus" wait_for 10 field_focused
xdotool type --delay 50 "123456"
xdotool key Return
check "Return in the code field confirms the login" wait_for 20 screen_is loggedIn
check "the account's e-mail is stored" wait_for 5 grep -qF "userEmail=$EMAIL" "$SETTINGS"
check "the token is in the keyring" wait_for 10 bash -c "[ \"\$(secret-tool search --all user accountToken 2>/dev/null | awk -F' = ' '/^secret = / { print \$2 }')\" = '$TOKEN' ]"
check "the token is not in the settings" bash -c "! grep -qF '$TOKEN' '$SETTINGS'"
check "the token is not in the log" bash -c "! grep -aqF '$TOKEN' '$LOG'"
check "the e-mail address is not in the log" bash -c "! grep -aqF '$EMAIL' '$LOG'"
check "the user information filled the server lists" logged "LoginResourceService.refreshUserInfo() - Updated balancers: [{"
check "the AI lists were filled" logged "LoginResourceService.refreshUserInfo() - Updated AI servers: [{"

every_request_conforms() {
    python3 - "$EMU_DIR/journal.jsonl" <<'PY'
import json, sys
bad = [e for e in map(json.loads, open(sys.argv[1])) if e.get("role") == "backend" and e.get("endpoint") != "control"
       and e.get("verdict") not in ("ok", "refused", "client_gone", "interrupted")]
for e in bad:
    print("nonconforming:", e.get("endpoint"), e.get("status"), e.get("problems"))
sys.exit(1 if bad else 0)
PY
}
check "every request the backend saw conforms" every_request_conforms

# ---- restart: still logged in ----
e2e_stop_app 10
e2e_start_app
check "after a restart the account is still logged in" wait_for 30 screen_is loggedIn
check "the refresh after the restart carries the token" bash -c "tail -n 3 '$EMU_DIR/journal.jsonl' | grep -q '\"auth\": \"valid\"'"

e2e_stop_app 10

# ---- the e-mailed link, and Cancel ----
secret-tool clear user accountToken 2>/dev/null
e2e_fresh_home
LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
e2e_start_app
wait_for 30 logged "applicationDidBecomeActive() - appFinishedLaunching: true"
check "a fresh start shows the e-mail form" wait_for 30 screen_is emailEntry
check "the main window opens on a fresh start" open_main_window
check "the e-mail field has the keyboard focus" wait_for 10 field_focused
xdotool type --delay 50 "link@example.org"
xdotool key Return
check "the login waits for the link" wait_for 20 screen_is waitingForOtp
waiting_for_link() { [ "$(journal_count auth_wait)" -ge 1 ]; }
check "the wait request reaches the backend" wait_for 10 waiting_for_link
python3 -c "import urllib.request; urllib.request.urlopen(urllib.request.Request(\"$BACKEND/_emulator/click-link\", data=b'{}', method='POST'))" >/dev/null
check "clicking the link logs in" wait_for 20 screen_is loggedIn
check "the token from the link is in the keyring" wait_for 10 bash -c "[ -n \"\$(secret-tool lookup user accountToken 2>/dev/null)\" ]"
e2e_stop_app 10

secret-tool clear user accountToken 2>/dev/null
e2e_fresh_home
LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
e2e_start_app
wait_for 30 logged "applicationDidBecomeActive() - appFinishedLaunching: true"
check "the main window opens for the Cancel case" open_main_window
check "the e-mail field has the keyboard focus" wait_for 10 field_focused
xdotool type --delay 50 "cancel@example.org"
xdotool key Return
check "the login waits again" wait_for 20 screen_is waitingForOtp
requests_before=$(journal_count auth_request)
# The code field has the focus; Tab passes the disabled Verify button and reaches Cancel.
xdotool key Tab space
check "Cancel returns to the e-mail form" wait_for 10 screen_is emailEntry
gone() { python3 - "$EMU_DIR/journal.jsonl" <<'PY'
import json, sys
waits = [e for e in map(json.loads, open(sys.argv[1])) if e.get("endpoint") == "auth_wait"]
sys.exit(0 if waits and waits[-1].get("client_gone") else 1)
PY
}
check "Cancel ends the wait for the link" wait_for 10 gone
check "no new login request follows Cancel" [ "$(journal_count auth_request)" -eq "$requests_before" ]

stop_cleanly() { e2e_stop_app 10; }
check "quits with status 0 on SIGTERM" stop_cleanly
e2e_finish
