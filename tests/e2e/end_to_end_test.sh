#!/usr/bin/env bash
# The main road as a user takes it, against the backend emulator: log in through the Main tab, then in
# another client's text window hold right Alt, speak, release — the emulator's text arrives there, the
# clipboard is the user's again and the history keeps the text with its recording. Then the other ways
# a dictation goes: tap mode, the lower- and upper-case actions, voice to dialog (diarization), too
# short, cancel from the tray, the first server offline, every server failing, a second press while
# processing, and continuous voice to text.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_session
e2e_fresh_home
. "$(dirname "$0")/dictation_lib.sh"

TEXT="hello from the emulator"

trap dictation_cleanup EXIT

e2e_start_emulator --transcription-servers 2
bash "$E2E/target-window.sh" start >/dev/null

# ---- log in, as a user would ----
e2e_start_app
check "the application finishes launching" wait_for 30 e2e_log_has "applicationDidBecomeActive() - appFinishedLaunching: true"
check "the e-mail login by code succeeds" e2e_login "dictation@example.org"

# ---- hold right Alt, speak, release ----
prepare_target
rows_before=$(history_count)
say_while_holding "Hello world, this is a test of dictation."
check "hold: the emulator's text arrives in the target window" text_arrives "$TEXT"
check "hold: the clipboard is the user's again" clipboard_is_users
check "hold: a history row holds the text" rows_grow_to $((rows_before + 1))
newest=$(newest_row)
# The level comes first: 4 is a success, 2 an error.
check "hold: the row is a success with the transcript" bash -c "[[ '$newest' == '4|$TEXT|'* ]]"
caf=$(printf '%s' "$newest" | awk -F'|' '{ print $3 }' | sed 's#^file://##')
check "hold: the row names its .caf recording, and it exists" bash -c "[[ '$caf' == *.caf ]] && [ -s '$caf' ]"
check "hold: the upload reached the first server" [ "$(e2e_journal_count transcribe ts-1)" -ge 1 ]

# ---- too short: nothing inserted, no file left ----
prepare_target
files_before=$(recording_count)
uploads_before=$(e2e_journal_count transcribe)
bash "$E2E/key.sh" tap Alt_R 0.1
check "too short: the flow drops the recording" wait_for 10 e2e_log_has "recording too short ("
check "too short: nothing inserted" [ -z "$(target_text)" ]
check "too short: no recording file left" [ "$(recording_count)" -eq "$files_before" ]
check "too short: nothing uploaded" [ "$(e2e_journal_count transcribe)" -eq "$uploads_before" ]

# ---- first server offline: the next one answers ----
e2e_emulator_fault ts-1 offline
prepare_target
say_while_holding "The first server is offline now."
check "failover: the text still arrives" text_arrives "$TEXT"
check "failover: the second server answered" [ "$(e2e_journal_count transcribe ts-2)" -ge 1 ]
e2e_emulator_fault ts-1 null

# ---- every server failing: one alert, back to idle ----
e2e_emulator_fault ts-1 http500
e2e_emulator_fault ts-2 http500
prepare_target
rows_before=$(history_count)
say_while_holding "Every server fails this time."
check "all failing: an error row is written" rows_grow_to $((rows_before + 1))
check "all failing: the row is an error" bash -c "[ \"\$(python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute(\"SELECT level FROM LogEntry ORDER BY timestamp DESC LIMIT 1\").fetchone()[0])' '$STORE')\" = 2 ]"
check "all failing: one alert card shows" wait_for 10 bash -c '[ "$(xwininfo -root -tree | grep -c "\"Ordella v[^\"]*\": (\"ordella\" \"Ordella\")  320x240+")" -ge 1 ]'
check "all failing: nothing inserted" [ -z "$(target_text)" ]
e2e_emulator_fault ts-1 null
e2e_emulator_fault ts-2 null

# ---- a second press while processing is refused ----
e2e_emulator_fault ts-1 hang:4
prepare_target
files_before=$(recording_count)
say_while_holding "The server is slow to answer."
check "busy: the first dictation is being processed" wait_for 10 e2e_log_has "setupMenuWithTranslation() - Starting transcription setup"
bash "$E2E/key.sh" tap Alt_R 0.8
check "busy: the first dictation's text arrives" text_arrives "$TEXT" 40
check "busy: the second press started no recording" [ "$(recording_count)" -eq $((files_before + 1)) ]
e2e_emulator_fault ts-1 null

# ---- tap mode ----
set_right_alt recordAndTranscribe 0
prepare_target
bash "$E2E/key.sh" tap Alt_R
bash "$E2E/speak.sh" "Tap mode records until the second tap."
bash "$E2E/key.sh" tap Alt_R
check "tap: the text arrives" text_arrives "$TEXT"

# ---- lower-case and upper-case actions ----
set_right_alt recordAndTranscribeToFlat 1
prepare_target
say_while_holding "Lower case start."
check "flat: the text arrives with a lower-case start, after a blank" text_arrives " $TEXT"
e2e_emulator_config '{"transcript_text": "Hello From The Emulator"}'
prepare_target
say_while_holding "Lower case start again."
check "flat: the first word is lower-cased" text_arrives " hello From The Emulator"
set_right_alt recordAndTranscribeToCaps 1
prepare_target
say_while_holding "Capitals now."
check "caps: the text arrives in capitals" text_arrives "HELLO FROM THE EMULATOR"
e2e_emulator_config "{\"transcript_text\": \"$TEXT\"}"

# ---- voice to dialog sends diarization ----
set_right_alt voiceToDialog 1
prepare_target
say_while_holding "Two people speak here."
check "dialog: the text arrives" text_arrives "$TEXT"
diarized() {
    python3 - "$EMU_DIR/journal.jsonl" <<'PY'
import json, sys
last = [e for e in map(json.loads, open(sys.argv[1])) if e.get("endpoint") == "transcribe"][-1]
sys.exit(0 if ["diarization", "true"] in last["query"] else 1)
PY
}
check "dialog: the upload asked for speaker separation" diarized

# ---- cancel from the tray menu while the server is slow ----
set_right_alt recordAndTranscribe 1
e2e_emulator_fault ts-1 hang:6
prepare_target
say_while_holding "This one is cancelled."
check "cancel: the request is being processed" wait_for 10 e2e_log_has "setupMenuWithTranslation() - Starting transcription setup"
check "cancel: the tray's Cancel entry is chosen" e2e_tray_cancel
last_upload_left() {
    python3 - "$EMU_DIR/journal.jsonl" <<'PY'
import json, sys
last = [e for e in map(json.loads, open(sys.argv[1])) if e.get("endpoint") == "transcribe"][-1]
sys.exit(0 if last.get("client_gone") or last.get("verdict") == "client_gone" else 1)
PY
}
check "cancel: the upload is abandoned" wait_for 20 last_upload_left
check "cancel: nothing is inserted" [ -z "$(target_text)" ]
e2e_emulator_fault ts-1 null

# ---- continuous voice to text ----
set_right_alt continuousVoiceToText 1
prepare_target
bash "$E2E/key.sh" tap Alt_R
check "continuous: monitoring starts (a capture stream opens)" wait_for 10 e2e_app_capturing
check "continuous: calibration completes" wait_for 10 e2e_log_has "ContinuousSpeechManager.handle() - Calibration complete"
rows_before=$(history_count)
bash "$E2E/speak.sh" "This is the first sentence of a long talk."
sleep 2.5
bash "$E2E/speak.sh" "And here comes the second one after a pause."
check "continuous: two utterances are inserted in order" text_arrives "$TEXT$TEXT" 40
check "continuous: two history rows" rows_grow_to $((rows_before + 2))
bash "$E2E/key.sh" tap Alt_R
check "continuous: toggling off stops monitoring (the capture stream ends)" wait_for 10 e2e_app_not_capturing

stop_cleanly() { e2e_stop_app 10; }
check "quits with status 0 on SIGTERM" stop_cleanly
e2e_finish
