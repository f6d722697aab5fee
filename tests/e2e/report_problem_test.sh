#!/usr/bin/env bash
# The problem report, driven as a user would: logged in, "Report Problem" in the sidebar, a phone
# number and a message typed into the pane, Send; the emulator receives one report with its data, its
# log archive and its settings archive, and the pane shows "The report was sent!". The settings archive
# holds no credential, the log never holds the message and no request body stays behind. A 201 answer
# gives the failure dialog with the message kept until it is dismissed; logged out, Send makes no
# request and ends in the failure dialog.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_session
command -v secret-tool >/dev/null || e2e_skip "no secret-tool"
e2e_fresh_home
# The application's own temporary folder: a request body left behind would show here.
export TMPDIR="$HOME/tmp"
mkdir -p "$TMPDIR"

LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
SETTINGS="$XDG_CONFIG_HOME/Ordella/Ordella.conf"
MESSAGE="Dictation stops after ten seconds zqxj"
PHONE="+1 555 0100"

cleanup() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    e2e_stop_emulator
    secret-tool clear user accountToken 2>/dev/null
    rm -rf "$E2E_HOME"
}
trap cleanup EXIT
secret-tool clear user accountToken 2>/dev/null

e2e_start_emulator
TOKEN=$(e2e_emulator_control info | python3 -c 'import json,sys; print(json.load(sys.stdin)["token"])')
e2e_start_app
check "the application finishes launching" wait_for 30 e2e_log_has "appFinishedLaunching: true"
check "logs in through the Main tab" e2e_login "reporter@example.com"

window_size() { xdotool getwindowgeometry "$1" | awk '/Geometry/ { split($2, a, "x"); print a[1], a[2] }'; }
# A point of the main window, in its own coordinates; the pointer is moved there and clicked.
click_at() { xdotool mousemove --window "$W" "$1" "$2" click 1; }
count_of() { grep -acF -- "$1" "$LOG"; }

# Opens the main window and the report pane; waits until both archives are gathered.
open_report_pane() {
    e2e_open_main_window || return 1
    W=$(e2e_main_window)
    read -r WIDTH HEIGHT < <(window_size "$W")
    local gathered
    gathered=$(count_of "gatherConfigData() - Config folder zipped at: ")
    # "🐞 Report Problem" sits at the foot of the sidebar.
    click_at 60 $((HEIGHT - 36))
    wait_for 15 bash -c "[ \$(grep -acF 'gatherConfigData() - Config folder zipped at: ' '$LOG') -gt $gathered ]"
}
# The pane's phone field is its first row, the message fills the middle, Send is the right-hand button.
type_into_phone() { click_at $((WIDTH / 2)) 78 && xdotool type --delay 30 "$1"; }
type_into_message() { click_at $((WIDTH / 2)) $((HEIGHT / 2)) && xdotool type --delay 30 "$1"; }
press_send() { click_at $((WIDTH * 3 / 4 + 30)) $((HEIGHT - 52)); }

result_dialog() { xdotool search --onlyvisible --name "^Report problem$" 2>/dev/null | head -n1; }
result_dialog_gone() { [ -z "$(result_dialog)" ]; }
setting() { sed -n "s/^$1=//p" "$SETTINGS" 2>/dev/null; }
setting_is() { [ "$(setting "$1")" = "$2" ]; }

# The last report in the journal: verdict, part names and the data part's members.
last_report_is_whole() {
    python3 - "$EMU_DIR/journal.jsonl" "$MESSAGE" "$PHONE" <<'PY'
import json, sys
path, message, phone = sys.argv[1:4]
reports = [e for e in map(json.loads, open(path)) if e.get("endpoint") == "report"]
last = reports[-1]
assert last["verdict"] == "ok", last
assert [f["name"] for f in last["fields"]] == ["data", "logs", "config"], last["fields"]
assert all(f["size"] > 0 for f in last["fields"]), last["fields"]
data = last["json"]["data"]
assert data["text"] == message and data["phone"] == phone, data
assert data["user"] == {"email": "reporter@example.com"}, data
PY
}

# The settings archive that was sent: an XML property list without the token or the user details.
config_archive_clean() {
    python3 - "$XDG_DATA_HOME/Ordella/logs/UserDefaultsBackup.zip" "$TOKEN" <<'PY'
import plistlib, sys, zipfile
path, token = sys.argv[1:3]
with zipfile.ZipFile(path) as z:
    names = z.namelist()
    assert names == ["UserDefaultsBackup.plist"], names
    raw = z.read(names[0])
settings = plistlib.loads(raw)
assert "soundEnabled" in settings, sorted(settings)
assert "token" not in settings and "userDetailsResponse" not in settings, sorted(settings)
assert token.encode() not in raw
PY
}
report_count_is() { [ "$(e2e_journal_count report)" -eq "$1" ]; }
no_body_file_left() { ! find "$TMPDIR" -maxdepth 1 -type f -name '*-*-*-*-*' | grep -q .; }

# ---- a report that arrives ----
check "the report pane opens and gathers its archives" open_report_pane
type_into_phone "$PHONE"
type_into_message "$MESSAGE"
check "the typed message is kept in the settings" wait_for 5 setting_is sendReportViewMessage "$MESSAGE"
press_send
check "the emulator receives one report" wait_for 30 report_count_is 1
check "the report carries its data, logs and config" last_report_is_whole
check "the pane shows that the report was sent" wait_for 15 result_dialog
check "the log says the report succeeded" e2e_log_has "uploadDataWithFiles - success"
check "the settings archive holds neither the token nor the user details" config_archive_clean
check "the message is emptied in the settings" wait_for 5 setting_is sendReportViewMessage ""
check "the phone number is kept" setting_is sendReportViewPhone "$PHONE"
check "the log never holds the message" bash -c "! grep -aqF '$MESSAGE' '$LOG'"
check "no request body stays in the temporary folder" no_body_file_left
e2e_key_to_window "$(result_dialog)" Return
check "Return closes the result" wait_for 10 result_dialog_gone

# ---- a 201 answer is a failure; the message stays until the dialog goes ----
e2e_emulator_control fault '{"server": "backend", "fault": {"kind": "http500", "status": 201, "times": 1, "endpoints": ["report"]}}' >/dev/null
check "the report pane opens again" open_report_pane
type_into_message "$MESSAGE"
check "the new message is kept in the settings" wait_for 5 setting_is sendReportViewMessage "$MESSAGE"
press_send
check "the 201 answer ends in the failure dialog" wait_for 30 e2e_log_has "uploadDataWithFiles - no success"
check "the failure dialog shows" wait_for 15 result_dialog
check "the message is still kept while the dialog shows" setting_is sendReportViewMessage "$MESSAGE"
e2e_key_to_window "$(result_dialog)" Escape
check "Escape closes the failure dialog" wait_for 10 result_dialog_gone
check "dismissing it empties the message" wait_for 5 setting_is sendReportViewMessage ""
check "no request body stays after the failure" no_body_file_left

# ---- logged out: no request ----
e2e_stop_app 10 >/dev/null
secret-tool clear user accountToken 2>/dev/null
reports_before=$(e2e_journal_count report)
e2e_start_app
check "the application starts logged out" wait_for 30 bash -c "[ \$(grep -acF 'appFinishedLaunching: true' '$LOG') -ge 2 ]"
check "the report pane opens logged out" open_report_pane
press_send
check "logged out, Send ends in the failure dialog" wait_for 15 result_dialog
check "logged out, the log names the missing token" e2e_log_has "uploadDataWithFiles() - No JWT token available for current user, probably not logged in."
check "logged out, no request is made" [ "$(e2e_journal_count report)" -eq "$reports_before" ]
e2e_key_to_window "$(result_dialog)" Return
check "the failure dialog closes" wait_for 10 result_dialog_gone

e2e_finish
