#!/usr/bin/env bash
# More of the main road against the backend emulator, after a real login: every transcription server
# unreachable (the user is told, the recording and its history row stay, the next dictation works once they
# are back), and continuous voice to text over ten seconds of silence (only the utterance begun during the
# calibration goes to a server; nothing inserted, no file, no row), then toggled off (speech starts no further
# recording).
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_session
e2e_fresh_home
. "$(dirname "$0")/dictation_lib.sh"

TEXT="hello from the emulator"
LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"

trap dictation_cleanup EXIT

log_count() { grep -acF -- "$1" "$LOG"; }
# The level of the newest history row: 4 is a success, 2 an error.
newest_level() { newest_row | awk -F'|' '{ print $1 }'; }
newest_file() { newest_row | awk -F'|' '{ print $3 }' | sed 's#^file://##'; }
alert_card_shown() { [ "$(xwininfo -root -tree | grep -c "\"Ordella v[^\"]*\": (\"ordella\" \"Ordella\")  320x240+")" -ge 1 ]; }

e2e_start_emulator --transcription-servers 2
bash "$E2E/target-window.sh" start >/dev/null

e2e_start_app
check "the application finishes launching" wait_for 30 e2e_log_has "applicationDidBecomeActive() - appFinishedLaunching: true"
check "the e-mail login by code succeeds" e2e_login "road@example.org"

# ---- every transcription server unreachable: told, nothing lost ----
e2e_emulator_fault ts-1 offline
e2e_emulator_fault ts-2 offline
prepare_target
rows_before=$(history_count)
files_before=$(recording_count)
uploads_before=$(e2e_journal_count transcribe)
say_while_holding "Nobody can hear this sentence right now."
check "unreachable: a history row is written" rows_grow_to $((rows_before + 1))
check "unreachable: the row is an error" [ "$(newest_level)" = 2 ]
message=$(newest_row | awk -F'|' '{ print $2 }')
echo "    the user is told: \"$message\""
check "unreachable: the row says what went wrong" bash -c "[ -n '$message' ] && [ '$message' != '$TEXT' ]"
kept=$(newest_file)
check "unreachable: the row names the kept .caf recording" bash -c "[[ '$kept' == *.caf ]] && [ -s '$kept' ]"
check "unreachable: the recording is the one new file" [ "$(recording_count)" -eq $((files_before + 1)) ]
check "unreachable: an alert card shows" wait_for 10 alert_card_shown
check "unreachable: nothing inserted" [ -z "$(target_text)" ]
check "unreachable: the clipboard is the user's" clipboard_is_users
check "unreachable: no server received the recording" [ "$(e2e_journal_count transcribe)" -eq "$uploads_before" ]
e2e_emulator_fault ts-1 null
e2e_emulator_fault ts-2 null
prepare_target
say_while_holding "The servers are back again."
check "unreachable, then back: the next dictation's text arrives" text_arrives "$TEXT"
newest_level_is() { [ "$(newest_level)" = "$1" ]; }
check "unreachable, then back: its row is a success" wait_for 10 newest_level_is 4
check "unreachable, then back: the earlier recording is still there" [ -s "$kept" ]

# ---- continuous voice to text over silence ----
set_right_alt continuousVoiceToText 1
e2e_emulator_config '{"transcript_text": ""}'
prepare_target
rows_before=$(history_count)
files_before=$(recording_count)
uploads_before=$(e2e_journal_count transcribe)
bash "$E2E/key.sh" tap Alt_R
check "silence: monitoring starts (a capture stream opens)" wait_for 10 e2e_app_capturing
check "silence: calibration completes" wait_for 10 e2e_log_has "ContinuousSpeechManager.handle() - Calibration complete"
# Ten seconds of silence are what is tried here; nothing is awaited.
sleep 10
check "silence: it kept listening (an utterance without speech was removed, not uploaded)" \
    e2e_log_has "no voice detected, file removed"
bash "$E2E/key.sh" tap Alt_R
check "silence: toggling off stops monitoring (the capture stream ends)" wait_for 10 e2e_app_not_capturing
check "silence: no recording file is left behind" wait_for 10 bash -c "[ \$(find '$XDG_DATA_HOME/Ordella' '$RECORDINGS' -name '*.caf' | wc -l) -eq $files_before ]"
uploads_are() { [ "$(e2e_journal_count transcribe)" -eq "$1" ]; }
check "silence: one transcription request, the utterance begun during calibration" \
    wait_for 10 uploads_are $((uploads_before + 1))
check "silence: nothing inserted" [ -z "$(target_text)" ]
check "silence: no history row" [ "$(history_count)" -eq "$rows_before" ]

# ---- toggled off: speech starts no further recording ----
e2e_emulator_config "{\"transcript_text\": \"$TEXT\"}"
records_before=$(log_count "record() - requestID: ")
uploads_before=$(e2e_journal_count transcribe)
bash "$E2E/speak.sh" "Nobody listens to this any more."
# Were it still listening, the end of the utterance would be heard, recorded, uploaded and inserted by now.
sleep 6
check "off: speech starts no recording" [ "$(log_count "record() - requestID: ")" -eq "$records_before" ]
check "off: nothing uploaded" [ "$(e2e_journal_count transcribe)" -eq "$uploads_before" ]
check "off: nothing inserted" [ -z "$(target_text)" ]
check "off: no new file" [ "$(recording_count)" -eq "$files_before" ]

stop_cleanly() { e2e_stop_app 10; }
check "quits with status 0 on SIGTERM" stop_cleanly
e2e_finish
