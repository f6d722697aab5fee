#!/usr/bin/env bash
# After a login, a dictation's recording goes to the transcription servers: with the server list stored from an
# earlier session (the emulator's ts-1, offline, then ts-2), holding right Alt over another window,
# speaking and releasing uploads the ".caf" recording, fails over from ts-1 to ts-2 and ends with the
# server's text in the window. Neither the transcript nor the account's token is written to the log.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_session
e2e_fresh_home

SHARED=${ORDELLA_SHARED:-$ORDELLA_SOURCE_DIR/../shared}
LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/ordella-e2e-upload.XXXXXX")
JOURNAL="$WORK/journal.jsonl"
EMULATOR_PID=""
cleanup() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    bash "$E2E/target-window.sh" stop >/dev/null 2>&1
    secret-tool clear user accountToken 2>/dev/null
    [ -n "$EMULATOR_PID" ] && kill -TERM "$EMULATOR_PID" 2>/dev/null && wait "$EMULATOR_PID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

TRANSCRIPT="a private sentence only the user said"
cat >"$WORK/scenario.json" <<JSON
{"stream_delay": 0.01, "transcript_text": "$TRANSCRIPT",
 "transcription_servers": [{"name": "ts-1", "fault": "offline"}, {"name": "ts-2"}]}
JSON
python3 "$SHARED/backend-emulator/ordella_backend.py" --port 0 --journal "$JOURNAL" --scenario "$WORK/scenario.json" \
    --quiet --max-seconds 600 >"$WORK/emulator.out" 2>&1 &
EMULATOR_PID=$!
wait_for 20 grep -qx ready "$WORK/emulator.out" || { echo "FAIL - emulator did not start"; cat "$WORK/emulator.out"; exit 1; }
BACKEND=$(awk '$1 == "backend" { print $2 }' "$WORK/emulator.out")
export ORDELLA_BACKEND_URL="$BACKEND"
TOKEN=$(e2e_emulator_control info | python3 -c 'import json,sys; print(json.load(sys.stdin)["token"])')

# The stored server list, as the last user-information refresh would have left it.
balancers=$(python3 -c '
import json, sys, urllib.request
servers = json.load(urllib.request.urlopen(sys.argv[1] + "/_emulator/info"))["transcription_servers"]
print(json.dumps([{"uuid": s["uuid"], "name": s["name"], "url": s["url"], "isOnline": True} for s in servers],
                 separators=(",", ":")).replace("\\", "\\\\").replace("\"", "\\\""))' "$BACKEND")
mkdir -p "$XDG_CONFIG_HOME/Ordella"
printf '[General]\nbalancers="%s"\n' "$balancers" >"$XDG_CONFIG_HOME/Ordella/Ordella.conf"

logged() { grep -aqF -- "$1" "$LOG"; }
e2e_start_app
check "the application finishes launching" wait_for 20 logged "applicationDidBecomeActive() - appFinishedLaunching: true"
check "the stored servers are read" logged "BalancingManager.init() - persisted balancers: [\"ts-1\", \"ts-2\"]"
check "a microphone is chosen" wait_for 10 logged "selectOptimalInputDevice() - selected mic: Ordella_Microphone"
check "the e-mail login by code succeeds" e2e_login "upload@example.org"
TARGET=$(bash "$E2E/target-window.sh" start) || { echo "FAIL - target window did not start"; exit 1; }
bash "$E2E/target-window.sh" focus >/dev/null
target_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$TARGET" ]; }
check "the target window has the keyboard focus" wait_for 10 target_focused

xdotool keydown "${XK_ALT_R:-108}"
check "holding right Alt starts a recording" wait_for 5 logged "record() - requestID: "
bash "$E2E/speak.sh" "hello world"
xdotool keyup "${XK_ALT_R:-108}"

uploaded_to_ts2() {
    python3 - "$JOURNAL" <<'PY'
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
ups = [l for l in lines if l.get("endpoint") == "transcribe"]
ok = any(l["server"] == "ts-2" and [q[0] for q in l["query"]] == ["app", "languages", "os", "diarization"]
         and l["fields"] and l["fields"][0]["name"] == "file" and l["fields"][0]["filename"].startswith("rec_")
         and l["fields"][0]["filename"].endswith(".caf") and l.get("notes", {}).get("audio_format") == "caf"
         for l in ups)
sys.exit(0 if ok else 1)
PY
}
check "the recording is uploaded to the next server after the offline one" wait_for 20 uploaded_to_ts2
check "the first server was tried and marked offline" logged "AudioUploadManager.evaluateAndHandleError() - invalidating balancer ts-1"
check "the server's text arrives in the target window" bash "$E2E/target-window.sh" wait "$TRANSCRIPT" 30
check "the request does not end with the no-servers error" bash -c "! grep -aqF 'ODLLocalizedError.balancerError' '$LOG'"
check "the token is known" test -n "$TOKEN"
check "no transcript or token is written to the log" bash -c "! grep -aqF -e '$TRANSCRIPT' -e '$TOKEN' '$LOG'"

[ "$FAILED" -ne 0 ] && grep -aE "AudioUploadManager|BalancingManager|showAlertForError|handleRecordingCompletion" "$LOG" | tail -n 40

stop_cleanly() { e2e_stop_app 10; }
check "quits with status 0 on SIGTERM" stop_cleanly
e2e_finish
