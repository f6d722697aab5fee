#!/usr/bin/env bash
# AI actions against the backend emulator, logged in through the Main tab. Text selected in another
# application: Alt+Shift+S (add emoji) puts the AI server's answer there and gives the clipboard back,
# Alt+Shift+L (lowercase all) is done without any server, the second AI server answers when the first is
# offline, and a refusal of the first server ends the run with a red toast instead of a completion.
# Dictated: Alt+U inserts the transcript in capitals; a shortcut bound to one of the user's presets
# (planted in the store while the application is stopped) inserts the preset's completion, and nothing
# when the run is cancelled from the tray while the AI server is slow.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_session
e2e_fresh_home
. "$(dirname "$0")/dictation_lib.sh"

TEXT="hello from the emulator"
LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
# AIACT_DEBUG=<dir> keeps the application's log and the emulator's journal there.
cleanup() {
    if [ -n "${AIACT_DEBUG:-}" ]; then
        cp "$LOG" "$AIACT_DEBUG/app_log.txt" 2>/dev/null
        cp "$EMU_DIR/journal.jsonl" "$AIACT_DEBUG/journal.jsonl" 2>/dev/null
    fi
    dictation_cleanup
}
trap cleanup EXIT

e2e_start_emulator
TARGET=$(bash "$E2E/target-window.sh" start) || { echo "FAIL - the target window did not start"; exit 1; }

log_count() { grep -acF -- "$1" "$LOG"; }
completions() { e2e_journal_count completions "${1:-}"; }
target_is() {
    bash "$E2E/target-window.sh" wait "$1" "${2:-20}" >/dev/null 2>&1 && return 0
    echo "    the target holds: '$(target_text)'"
    return 1
}
target_in_front() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$TARGET" ]; }

# TEXT typed into the target window and selected whole (Tk: Control+slash), with the user's own text on
# the clipboard.
select_in_target() {
    prepare_target
    wait_for 10 target_in_front || return 1
    xdotool type --delay 30 "$1"
    target_is "$1" 10 || return 1
    xdotool key ctrl+slash
    wait_for 5 bash -c "[ \"\$(xclip -o -selection primary 2>/dev/null)\" = '$1' ]"
}

# The last completion request: "<server> <verdict> <client_gone> <json members>".
last_completion() {
    python3 - "$EMU_DIR/journal.jsonl" <<'PY'
import json, sys
rows = [e for e in map(json.loads, open(sys.argv[1])) if e.get("endpoint") == "completions"]
if rows:
    e = rows[-1]
    print(e["server"], e.get("verdict"), bool(e.get("client_gone")), json.dumps(e.get("json"), sort_keys=True))
PY
}

# An error toast: the card window of ours, titled like the application, 320 pixels wide.
toast_cards() { xwininfo -root -tree | grep -c '"Ordella v[^"]*": ("ordella" "Ordella")  320x' || true; }
red_toast_on_screen() {
    local png="$HOME/toast.png" sw sh
    read -r sw sh < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
    bash "$E2E/screenshot.sh" "$png" >/dev/null 2>&1 && e2e_red_card_at "$png" $((sw / 2)) $((sh / 2))
}
close_toasts() {
    local w
    w=$(xdotool search --onlyvisible --name '^Ordella v' 2>/dev/null | while read -r id; do
        xwininfo -id "$id" | grep -q 'Width: 320' && echo "$id" && break
    done)
    [ -n "$w" ] || return 0
    eval "$(xdotool getwindowgeometry --shell "$w")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + 30)) click 1
    wait_for 10 bash -c "[ \"\$(xwininfo -root -tree | grep -c '\"Ordella v[^\"]*\": (\"ordella\" \"Ordella\")  320x')\" -eq 0 ]"
}

# ---- log in, as a user would ----
e2e_start_app
check "the application finishes launching" wait_for 30 e2e_log_has "applicationDidBecomeActive() - appFinishedLaunching: true"
check "the e-mail login by code succeeds" e2e_login "ai-actions@example.org"
user_info_served() { [ "$(e2e_journal_count user_info)" -ge 1 ]; }
check "the AI server list arrives with the user information" wait_for 20 user_info_served

# ---- Alt+Shift+S on a selection: the server's answer is pasted, the clipboard is the user's again ----
check "add emoji: the selection is made" select_in_target "hello ai"
sent=$(completions ai-1)
xdotool key alt+shift+s
check "add emoji: the answer is pasted after the selection" target_is "hello aiHELLO AI"
check "add emoji: the clipboard is the user's again" clipboard_is_users
check "add emoji: ai-1 was asked once" test "$(completions ai-1)" -eq $((sent + 1))
sent_as_prompt() {
    python3 - "$EMU_DIR/journal.jsonl" <<'PY'
import json, sys
e = [e for e in map(json.loads, open(sys.argv[1])) if e.get("endpoint") == "completions"][-1]
j = e.get("json") or {}
app = dict(e.get("query") or []).get("app") or ""
ok = e.get("verdict") == "ok" and j.get("prompt_id") == "add_emoji" and j.get("text", "").strip() == "hello ai" \
    and app.startswith("linux-") and e.get("auth") == "valid"
sys.exit(0 if ok else 1)
PY
}
check "add emoji: the request names the add_emoji prompt and carries the selection" sent_as_prompt

# ---- Alt+Shift+L: done here, no AI server is asked ----
check "lowercase: the selection is made" select_in_target "Hello AI"
sent=$(completions)
xdotool key alt+shift+l
check "lowercase: the lower-cased text is pasted" target_is "Hello AIhello ai"
check "lowercase: the clipboard is the user's again" clipboard_is_users
check "lowercase: no AI server was asked" test "$(completions)" -eq "$sent"

# ---- ai-1 offline: ai-2 answers ----
e2e_emulator_fault ai-1 offline
check "failover: the selection is made" select_in_target "hello ai"
sent=$(completions ai-2)
xdotool key alt+shift+s
check "failover: the answer is pasted" target_is "hello aiHELLO AI"
check "failover: ai-2 answered" test "$(completions ai-2)" -eq $((sent + 1))
e2e_emulator_fault ai-1 null

# ---- ai-1 refuses the token: no completion, a red toast says why, ai-2 is not asked ----
e2e_emulator_fault ai-1 unauthorized
check "refused: the selection is made" select_in_target "hello ai"
sent=$(completions ai-2)
refusals=$(log_count "Request error during AI processing: ")
xdotool key alt+shift+s
check "refused: the client reports the server's refusal" wait_for 20 bash -c \
    "[ \$(grep -acF 'Request error during AI processing: ' '$LOG') -gt $refusals ]"
check "refused: a toast card shows" wait_for 10 bash -c '[ "$(xwininfo -root -tree | grep -c "\"Ordella v[^\"]*\": (\"ordella\" \"Ordella\")  320x")" -ge 1 ]'
check "refused: the card is red with text, centred on the screen" wait_for 10 red_toast_on_screen
check "refused: the selection comes back instead of a completion" target_is "hello aihello ai"
check "refused: ai-2 was not asked" test "$(completions ai-2)" -eq "$sent"
check "refused: the toasts close on a click" close_toasts
e2e_emulator_fault ai-1 null

# ---- Alt+U while speaking: the transcript in capitals ----
prepare_target
xdotool keydown alt+u
bash "$E2E/speak.sh" "Please shout this sentence."
xdotool keyup u keyup alt
check "Alt+U: the transcript arrives in capitals" text_arrives "HELLO FROM THE EMULATOR"
check "Alt+U: the clipboard is the user's again" clipboard_is_users

# ---- a preset of the user's own, bound to Alt+W, planted while the application is stopped ----
PRESET_UUID=3F2A9C1E-7B4D-4E8A-9C61-2D5E8F0A1B7C
e2e_stop_app 10
sql "INSERT INTO IntelligencePreset (uuid, \"order\", title, model, prompt)
     VALUES ('$PRESET_UUID', 0, 'Pirate', 'emulator-standard', 'Say it like a pirate.')" >/dev/null
IMPROVE_WRITING=$(printf %s improveWriting | md5sum | cut -d' ' -f1)
sql "UPDATE UserShortcut SET intelligenceActionItemIdString = '$PRESET_UUID'
     WHERE shortcutActionRawValue = 'recordAndProcessWithAI' AND intelligenceActionItemIdString = '$IMPROVE_WRITING'" >/dev/null
check "the preset is bound to the Alt+W row" test "$(sql "SELECT COUNT(*) FROM UserShortcut WHERE intelligenceActionItemIdString = '$PRESET_UUID'")" -eq 1
e2e_start_app
check "the application restarts" wait_for 30 bash -c "[ \$(grep -acF 'appFinishedLaunching: true' '$LOG') -ge 2 ]"
check "it is still logged in" wait_for 20 e2e_login_screen_is loggedIn
wait_for 10 e2e_main_window && e2e_close_main_window
e2e_emulator_config '{"servers": {"ai-1": {"completion": "Arr, the preset answered"}}}'

hold_alt_w_and_say() {
    xdotool keydown alt+w
    bash "$E2E/speak.sh" "$1"
    xdotool keyup w keyup alt
}
preset_sent() {
    python3 - "$EMU_DIR/journal.jsonl" "$TEXT" <<'PY'
import json, sys
e = [e for e in map(json.loads, open(sys.argv[1])) if e.get("endpoint") == "completions"][-1]
j = e.get("json") or {}
sys.exit(0 if e["server"] == "ai-1" and sorted(j) == ["model", "prompt", "text"] and j["model"] == "emulator-standard"
         and j["prompt"] == "Say it like a pirate." and j["text"].strip() == sys.argv[2] else 1)
PY
}

prepare_target
hold_alt_w_and_say "Talk like a pirate."
check "preset: its completion arrives" text_arrives "Arr, the preset answered"
check "preset: the request carried the preset's prompt, model and the transcript" preset_sent
check "preset: the clipboard is the user's again" clipboard_is_users
check "preset: the prompt is not in the log" bash -c "! grep -aqF 'Say it like a pirate.' '$LOG'"

# ---- the same, cancelled from the tray while ai-1 hangs: nothing is inserted ----
e2e_emulator_fault ai-1 hang:8
prepare_target
sent=$(completions)
runs_before=$(log_count "processTextWithPreset() - text: ")
preset_run_started() { [ "$(log_count "processTextWithPreset() - text: ")" -gt "$runs_before" ]; }
hold_alt_w_and_say "This one is cancelled."
check "cancel: the preset run has started" wait_for 20 preset_run_started
check "cancel: the tray's Cancel entry is chosen" e2e_tray_cancel
ai1_left() { [ "$(last_completion | awk '{ print $1, $3 }')" = "ai-1 True" ]; }
check "cancel: the request to ai-1 is abandoned" wait_for 20 ai1_left
check "cancel: ai-2 is not asked" test "$(completions)" -eq $((sent + 1))
e2e_emulator_fault ai-1 null
# A later dictation is the barrier: once its text is there, anything the cancelled run left would be too.
say_while_holding "And now a plain dictation."
check "cancel: nothing but the next dictation's text is inserted" text_arrives "$TEXT"

# ---- a dictation cancelled from the tray while it uploads takes nothing else with it: the copy-text run
# already waiting for a slow AI server still pastes its answer ----
e2e_emulator_fault ai-1 hang:9
e2e_emulator_fault ai-2 hang:9
e2e_emulator_fault ts-1 hang:6
e2e_emulator_fault ts-2 hang:6
e2e_emulator_config '{"servers": {"ai-1": {"completion": "the copy-text answer"}}}'
check "cancel beside copy-text: the selection is made" select_in_target "hello ai"
sent=$(completions)
transcribed=$(e2e_journal_count transcribe)
uploads=$(log_count 'AudioUploadManager.uploadRecording() - endpoint: ')
xdotool key alt+shift+s
say_while_holding "This dictation is cancelled."
dictation_uploads() { [ "$(log_count 'AudioUploadManager.uploadRecording() - endpoint: ')" -gt "$uploads" ]; }
check "cancel beside copy-text: the dictation uploads" wait_for 15 dictation_uploads
check "cancel beside copy-text: the tray's Cancel entry is chosen" e2e_tray_cancel
check "cancel beside copy-text: the copy-text answer is pasted" target_is "hello aithe copy-text answer" 30
copy_text_answered() { [ "$(last_completion | awk '{ print $1, $2, $3 }')" = "ai-1 ok False" ]; }
check "cancel beside copy-text: ai-1 answered the copy-text request, which was not abandoned" copy_text_answered
check "cancel beside copy-text: no other AI request was made" test "$(completions)" -eq $((sent + 1))
dictation_abandoned() {
    [ "$(python3 - "$EMU_DIR/journal.jsonl" "$transcribed" <<'PY'
import json, sys
ends = [e for e in map(json.loads, open(sys.argv[1])) if e.get("endpoint") == "transcribe"][int(sys.argv[2]):]
print(" ".join(e["verdict"] for e in ends))
PY
)" = client_gone ]
}
check "cancel beside copy-text: the dictation's upload is abandoned" wait_for 15 dictation_abandoned
e2e_emulator_fault ai-1 null
e2e_emulator_fault ai-2 null
e2e_emulator_fault ts-1 null
e2e_emulator_fault ts-2 null
# A marker typed at the end now arrives right after the answer: nothing of the cancelled dictation came
# between.
marker_follows_the_answer() {
    bash "$E2E/target-window.sh" focus >/dev/null
    xdotool key ctrl+End
    xdotool type --delay 50 "x"
    target_is "hello aithe copy-text answerx" 10
}
check "cancel beside copy-text: nothing of the dictation is inserted" marker_follows_the_answer

stop_cleanly() { e2e_stop_app 10; }
check "quits with status 0 on SIGTERM" stop_cleanly
e2e_finish
