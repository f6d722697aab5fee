#!/usr/bin/env bash
# Settings that show in a dictation, set through the panes as a user would and checked where they
# act: the transcription languages go with the next upload (the emulator's journal), and the start
# sound plays on the speaker while warning sounds are off.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_session
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || e2e_skip "python3-pyatspi is not installed"
e2e_fresh_home
. "$(dirname "$0")/dictation_lib.sh"

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
HERE=$(cd "$(dirname "$0")" && pwd)
CONF="$XDG_CONFIG_HOME/Ordella/Ordella.conf"
PAREC_PID=""
cleanup() {
    [ -n "$PAREC_PID" ] && kill "$PAREC_PID" 2>/dev/null
    dictation_cleanup
}
trap cleanup EXIT

wfind() { /usr/bin/python3 "$HERE/atspi_find.py" "$@"; }
shown() { wfind "$@" >/dev/null; }
# The `languages` value of the newest upload.
last_upload_languages() {
    python3 - "$EMU_DIR/journal.jsonl" <<'PY'
import json, sys
ups = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
ups = [u for u in ups if u.get("endpoint") == "transcribe"]
print(dict(ups[-1]["query"]).get("languages", "") if ups else "")
PY
}
# dictate: one hold-and-speak into the target window; waits for its upload.
dictate() {
    local before
    before=$(e2e_journal_count transcribe)
    prepare_target
    say_while_holding "Hello world, this is a test."
    wait_for 30 bash -c "[ \$(python3 -c 'import json,sys; print(sum(1 for l in open(sys.argv[1]) if l.strip() and json.loads(l).get(\"endpoint\") == \"transcribe\"))' '$EMU_DIR/journal.jsonl') -gt $before ]"
}
languages_are() { [ "$(last_upload_languages)" = "$1" ]; }
# The stored language codes, joined by ",".
stored_codes() {
    /usr/bin/python3 - "$CONF" <<'PY'
import json, re, sys
text = open(sys.argv[1], encoding="utf-8").read()
m = re.search(r'^localizedTranslationLanguages=(.*)$', text, re.M)
raw = m.group(1) if m else "[]"
# QSettings quotes some values and escapes the JSON's quotes and backslashes.
if raw.startswith('"') and raw.endswith('"'):
    raw = raw[1:-1]
raw = re.sub(r'\\(.)', r'\1', raw)
print(",".join(entry["code"] for entry in json.loads(raw)))
PY
}
codes_are() { [ "$(stored_codes)" = "$1" ]; }

e2e_start_emulator --transcription-servers 1
bash "$E2E/target-window.sh" start >/dev/null
e2e_start_app
check "the application finishes launching" wait_for 30 e2e_log_has "applicationDidBecomeActive() - appFinishedLaunching: true"
check "the e-mail login by code succeeds" e2e_login "settings@example.org"

check "a first dictation is uploaded" dictate
FIRST=$(last_upload_languages)
check "it carries the stored languages" test -n "$FIRST"

# ---- a language added in the Main tab goes with the next upload ----
check "the main window opens" e2e_open_main_window
click "list item" --prefix "🏠"
check "the adding picker shows" wait_for 10 shown "combo box" "" --desc "Add new language"
click "combo box" "" --desc "Add new language"
check "the adding picker lists German" wait_for 10 shown "list item" "German (Deutsch)"
# The list is long: the popup finds German as it is typed.
xdotool type --delay 50 "German"
xdotool key Return
check "the list grows by German" wait_for 10 codes_are "$FIRST,de"
e2e_close_main_window
check "the next dictation is uploaded" dictate
check "its languages are the stored ones and German" languages_are "$FIRST,de"

# ---- the first language removed: the upload follows ----
check "the main window opens again" e2e_open_main_window
click "push button" --prefix "" 0 --desc "Remove this language"
# What is left: the stored languages after the first, then German.
LEFT=de
case "$FIRST" in *,*) LEFT="${FIRST#*,},de" ;; esac
check "the first language is removed" wait_for 10 codes_are "$LEFT"
e2e_close_main_window
check "a dictation after the removal is uploaded" dictate
check "its languages are the ones left" languages_are "$LEFT"

# ---- the start sound plays with warning sounds off ----
check "the main window opens for the settings" e2e_open_main_window
click "list item" --prefix "⚙️"
check "the Settings tab shows" wait_for 10 shown "check box" "Play Sound on Recording Start"
check "warning sounds are off" bash -c "! grep -q '^soundEnabled=true' '$CONF'"
click "check box" "Play Sound on Recording Start"
check "the start sound is switched on" wait_for 5 grep -q '^playSoundOnRecordingStart=true' "$CONF"
e2e_close_main_window
SOUND="$HOME/speaker.raw"
prepare_target
parec -d ordella_speaker.monitor --raw --format=s16le --rate=16000 --channels=1 >"$SOUND" 2>/dev/null &
PAREC_PID=$!
wait_for 5 test -s "$SOUND"
say_while_holding "Hello world, this is a test."
kill "$PAREC_PID" 2>/dev/null
wait "$PAREC_PID" 2>/dev/null
PAREC_PID=""
peak() {
    python3 - "$SOUND" <<'PY'
import array, sys
samples = array.array("h", open(sys.argv[1], "rb").read()[: (len(open(sys.argv[1], "rb").read()) // 2) * 2])
print(max((abs(s) for s in samples), default=0))
PY
}
check "the start sound is heard on the speaker" test "$(peak)" -gt 1000

e2e_finish
