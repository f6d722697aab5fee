#!/usr/bin/env bash
# The transcribe-last shortcut on a real desktop, against the backend emulator. After one dictation, the
# Alt+H row is bound to "transcribe last" (planted in the store while the application is stopped). With
# another application in front, Alt+H sends the newest recording again (the same bytes reach the
# transcription server) and inserts its new text in that window, with a history entry on top. With both
# servers slow, a dictation started after Alt+H and cancelled from the tray leaves the re-transcription
# alone: its text still arrives. Once the recording file is removed, Alt+H sends nothing and the alert
# names the missing file.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_accessibility
e2e_fresh_home
. "$(dirname "$0")/dictation_lib.sh"

HERE=$(cd "$(dirname "$0")" && pwd)
LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
trap dictation_cleanup EXIT

e2e_start_emulator
bash "$E2E/target-window.sh" start >/dev/null || { echo "FAIL - the target window did not start"; exit 1; }
e2e_start_app
check "the application finishes launching" wait_for 30 e2e_log_has "applicationDidBecomeActive() - appFinishedLaunching: true"
check "the e-mail login by code succeeds" e2e_login "transcribe-last@example.org"

# ---- one dictation: the newest history entry and its recording ----
prepare_target
say_while_holding "Please write this down."
check "a dictation inserts its transcript" text_arrives "hello from the emulator"
check "the dictation is in the history" rows_grow_to 1
RECORDING=$(sql "SELECT fileURL FROM LogEntry ORDER BY timestamp DESC LIMIT 1")
RECORDING=${RECORDING#file://}
check "its recording is on disk" test -s "$RECORDING"

# ---- Alt+H bound to transcribe-last ----
bind_alt_h() {
    sql "UPDATE UserShortcut SET shortcutActionRawValue = 'transcribeLast' WHERE shortcutString = '⌥H'" >/dev/null
    [ "$(sql "SELECT COUNT(*) FROM UserShortcut WHERE shortcutActionRawValue = 'transcribeLast'")" = 1 ]
}
restart_bound() {
    e2e_stop_app 10 || return 1
    bind_alt_h || return 1
    e2e_start_app
    wait_for 30 bash -c "[ \$(grep -acF 'appFinishedLaunching: true' '$LOG') -ge 2 ]" || return 1
    # The main window opens at every launch; a shortcut counts only while another application is in front.
    wait_for 10 e2e_main_window && e2e_close_main_window
    return 0
}
check "Alt+H is bound to transcribe-last and the application started again" restart_bound

# ---- Alt+H: the same recording sent again, its new text inserted ----
e2e_emulator_config '{"transcript_text": "the second reading"}'
sent=$(e2e_journal_count transcribe)
rows=$(history_count)
prepare_target
xdotool key alt+h
check "Alt+H inserts the new transcript in the window in front" text_arrives "the second reading"
check "one recording was sent" test "$(e2e_journal_count transcribe)" -eq $((sent + 1))
sent_bytes_are() {
    python3 - "$EMU_DIR/journal.jsonl" "$1" <<'PY'
import json, sys
e = [e for e in map(json.loads, open(sys.argv[1])) if e.get("endpoint") == "transcribe"][-1]
sys.exit(0 if (e.get("notes") or {}).get("audio_sha256") == sys.argv[2] and e.get("verdict") == "ok" else 1)
PY
}
check "the bytes sent are the newest recording's" sent_bytes_are "$(sha256sum "$RECORDING" | cut -d' ' -f1)"
check "a history entry with the new text is on top" \
    test "$(sql "SELECT message, fileURL FROM LogEntry ORDER BY timestamp DESC LIMIT 1")" = "the second reading|file://$RECORDING"
check "the history grew by that entry" test "$(history_count)" -eq $((rows + 1))
check "the clipboard is the user's again" clipboard_is_users

# ---- a cancel stands for the dictation in flight: the re-transcription started before it still lands ----
e2e_emulator_config '{"transcript_text": "read once more"}'
e2e_emulator_fault ts-1 hang:7
e2e_emulator_fault ts-2 hang:7
sent=$(e2e_journal_count transcribe)
uploads=$(grep -acF 'AudioUploadManager.uploadRecording() - endpoint: ' "$LOG")
uploads_reach() { [ "$(grep -acF 'AudioUploadManager.uploadRecording() - endpoint: ' "$LOG")" -ge "$1" ]; }
prepare_target
xdotool key alt+h
check "cancel: the re-transcription is on its way" wait_for 10 uploads_reach $((uploads + 1))
say_while_holding "This dictation is cancelled."
check "cancel: the dictation uploads beside it" wait_for 15 uploads_reach $((uploads + 2))
check "cancel: the tray's Cancel entry is chosen" e2e_tray_cancel
# The server journals a request when it ends: first the dictation's, abandoned, then the re-transcription's.
transcribe_verdicts() {
    python3 - "$EMU_DIR/journal.jsonl" "$sent" <<'PY'
import json, sys
ends = [e for e in map(json.loads, open(sys.argv[1])) if e.get("endpoint") == "transcribe"][int(sys.argv[2]):]
print(" ".join(e["verdict"] for e in ends))
PY
}
verdicts_are() { [ "$(transcribe_verdicts)" = "$1" ]; }
check "cancel: the dictation's upload is abandoned" wait_for 10 verdicts_are client_gone
check "cancel: the re-transcription's text is inserted" text_arrives "read once more" 30
check "cancel: the re-transcription was answered" wait_for 10 verdicts_are "client_gone ok"
check "cancel: the text is in the window once" test "$(target_text | grep -o 'read once more' | wc -l)" -eq 1
e2e_emulator_fault ts-1 null
e2e_emulator_fault ts-2 null

# ---- the recording removed: nothing is sent, the alert names the file ----
rm -f "$RECORDING"
sent=$(e2e_journal_count transcribe)
MESSAGE="The last recording cannot be transcribed again: the file \"$RECORDING\" no longer exists."
prepare_target
xdotool key alt+h
card_on_screen() {
    local png="$HOME/card.png" sw sh
    read -r sw sh < <(xdotool getdisplaygeometry)
    bash "$E2E/screenshot.sh" "$png" >/dev/null 2>&1 && e2e_red_card_at "$png" $((sw / 2)) $((sh / 2))
}
check "an error card shows" wait_for 15 card_on_screen
card_names_the_file() { /usr/bin/python3 "$HERE/atspi_find.py" label "$MESSAGE" >/dev/null; }
check "the card names the missing file" wait_for 10 card_names_the_file
check "nothing was sent" test "$(e2e_journal_count transcribe)" -eq "$sent"
# A marker typed after it arrives alone: every key and paste before it has been delivered.
target_got_nothing() {
    bash "$E2E/target-window.sh" focus >/dev/null
    xdotool type --delay 50 "x"
    text_arrives "x" 10
}
check "nothing reached the window" target_got_nothing

e2e_finish
