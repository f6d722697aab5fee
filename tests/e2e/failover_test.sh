#!/usr/bin/env bash
# Failover across every listed transcription server, against the backend emulator: of three servers the
# first answers "NoOnlineFarms" (it has no capacity now), the second answers HTTP 500, the third is
# healthy. A dictation asks each of them once, in list order, and its text lands in the window in front.
# Before that, with every server answering "NoOnlineFarms", each is asked once and the dictation ends
# with an alert.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_session
e2e_fresh_home
. "$(dirname "$0")/dictation_lib.sh"

TEXT="hello from the emulator"

trap dictation_cleanup EXIT

e2e_start_emulator --transcription-servers 3
bash "$E2E/target-window.sh" start >/dev/null

e2e_start_app
check "the application finishes launching" wait_for 30 e2e_log_has "applicationDidBecomeActive() - appFinishedLaunching: true"
check "the e-mail login by code succeeds" e2e_login "failover@example.org"
three_servers() { e2e_log_has 'Updated balancers: '; }
check "the three servers arrive with the user information" wait_for 20 three_servers

# The servers asked since journal line $1, in order of arrival.
asked_since() {
    python3 - "$EMU_DIR/journal.jsonl" "$1" <<'PY'
import json, sys
rows = [json.loads(l) for l in open(sys.argv[1]) if l.strip()][int(sys.argv[2]):]
rows = sorted((r for r in rows if r.get("endpoint") == "transcribe"), key=lambda r: r["seq"])
print(" ".join(r["server"] for r in rows))
PY
}
journal_lines() { wc -l <"$EMU_DIR/journal.jsonl"; }
asked_is() { [ "$(asked_since "$2")" = "$1" ]; }

# ---- every server has no capacity: one request each, then the error ----
for server in ts-1 ts-2 ts-3; do e2e_emulator_fault "$server" "error:NoOnlineFarms"; done
prepare_target
start=$(journal_lines)
alerts_before=$(grep -acF 'showAlertForError() - error.debugDescription: ' "$XDG_DATA_HOME/Ordella/logs/app_log.txt")
say_while_holding "Nobody has room for this one."
alert_shown() {
    [ "$(grep -acF 'showAlertForError() - error.debugDescription: ' "$XDG_DATA_HOME/Ordella/logs/app_log.txt")" -gt "$alerts_before" ]
}
check "no capacity anywhere: an alert reports it" wait_for 30 alert_shown
check "no capacity anywhere: each server was asked once" wait_for 10 asked_is "ts-1 ts-2 ts-3" "$start"
check "no capacity anywhere: nothing is inserted" [ -z "$(target_text)" ]
# The last failure put every server back online.

# ---- ts-1 has no capacity, ts-2 fails, ts-3 answers ----
e2e_emulator_fault ts-2 http500
e2e_emulator_fault ts-3 null
prepare_target
start=$(journal_lines)
say_while_holding "The third server is the one that answers."
check "healthy third: the text arrives in the target window" text_arrives "$TEXT"
check "healthy third: each server was asked once, in list order" wait_for 10 asked_is "ts-1 ts-2 ts-3" "$start"
[ "$FAILED" -ne 0 ] && echo "    asked: $(asked_since "$start")"
check "healthy third: the clipboard is the user's again" clipboard_is_users

stop_cleanly() { e2e_stop_app 10; }
check "quits with status 0 on SIGTERM" stop_cleanly
e2e_finish
