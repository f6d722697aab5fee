#!/usr/bin/env bash
# On a first launch the example substitution rules apply to a dictation at once: the Substitutions tab
# is never opened, and the spoken "Well... that works" arrives in another application as "Well that works".
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_session
command -v secret-tool >/dev/null || e2e_skip "secret-tool is not installed"
e2e_fresh_home

STORE="$XDG_DATA_HOME/Ordella/Persistence.sqlite"

cleanup() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    bash "$E2E/target-window.sh" stop >/dev/null 2>&1
    secret-tool clear user accountToken 2>/dev/null
    e2e_stop_emulator
    [ -n "${KEEP_HOME:-}" ] || rm -rf "$E2E_HOME"
}
trap cleanup EXIT
secret-tool clear user accountToken 2>/dev/null

example_rule_stored() {
    [ "$(python3 - "$STORE" <<'PY'
import sqlite3, sys
con = sqlite3.connect(sys.argv[1], timeout=10)
print(con.execute("SELECT count(*) FROM Substitution WHERE input = '...' AND isBlankNew = 0").fetchone()[0])
PY
)" = 1 ]
}

e2e_start_emulator
e2e_emulator_config '{"transcript_text": "Well... that works"}'
e2e_start_app
check "the application finishes launching" wait_for 30 e2e_log_has "appFinishedLaunching: true"
check "logs in through the Main tab" e2e_login "first@example.com"
check "the example rules are stored without opening their tab" wait_for 10 example_rule_stored
W=$(e2e_main_window)
e2e_key_to_window "$W" Escape
wait_for 10 e2e_main_window_gone

bash "$E2E/target-window.sh" start >/dev/null
bash "$E2E/target-window.sh" clear
bash "$E2E/target-window.sh" focus
bash "$E2E/key.sh" down Alt_R
bash "$E2E/speak.sh" "Well that works."
bash "$E2E/key.sh" up Alt_R
check "the dictated text arrives with the example rule applied" \
    bash "$E2E/target-window.sh" wait "Well that works" 30

e2e_finish
