#!/usr/bin/env bash
# The Files tab against the backend emulator, driven from outside as a user would: widgets are found
# through the accessibility bus, paths are pasted into the path field, buttons clicked with xdotool.
# A pasted path is uploaded (items in order, the file's SHA-256), transcribed on the same server with
# its progress lines shown one by one, then the final text alone, and kept as one success entry; Copy
# fills the clipboard. Then what goes wrong: an unsupported file, a refused or failed upload, a refused,
# malformed or cut stream; while a file is transcribed a pulsating bar moves, and Cancel takes it away
# and ends the stream; Cancel while a large file is still
# read ends the run as a cancellation and nothing is uploaded; a name full of URL characters
# stays one path segment; a recording of the microphone and the computer's audio is transcribed pane by
# pane; Download never replaces a file already in the folder.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_session
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || e2e_skip "python3-pyatspi is not installed"
command -v ffprobe >/dev/null || e2e_skip "ffprobe is not installed"
e2e_fresh_home
echo "# home: $HOME"
. "$(dirname "$0")/dictation_lib.sh"

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/ordella-e2e-files.XXXXXX")
TEXT="the words of the file"
LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
TONE_PID=""

cleanup() {
    [ -n "$TONE_PID" ] && kill "$TONE_PID" 2>/dev/null
    dictation_cleanup
    rm -rf "$WORK"
}
trap cleanup EXIT

# wfind ROLE NAME [INDEX] [--prefix]: "x y w h" of a widget on screen.
wfind() { /usr/bin/python3 "$HERE/helpers/atspi_state.py" find "$@"; }
shown() { wfind "$@" >/dev/null; }
not_shown() { ! wfind "$@" >/dev/null; }
state() { E2E="$E2E" /usr/bin/python3 "$HERE/helpers/atspi_state.py" "$@"; }
pane_is() { [ "$(state text "$1")" = "$2" ]; }
# A row ending in "*" only has to start with what comes before it.
# The pane's own error row, not a toast's "Error: 500" that an earlier alert may still show.
error_row_is() {
    if [ "${1%\*}" != "$1" ]; then shown label "${1%\*}" --prefix --in "File Transcript"; else shown label "$1" --in "File Transcript"; fi
}
count_lines() { grep -acF -- "$1" "$LOG"; }
alerts() { count_lines "showAlertForError() - error.debugDescription"; }
entries() { sql "SELECT COUNT(*) FROM LogEntry WHERE level = $1"; }

# The path into the field as a user pastes it: the field's text is selected and replaced at once.
paste_path() {
    printf '%s' "$1" | xclip -selection clipboard >/dev/null 2>&1
    wait_for 5 bash -c '[ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ]' _ "$1" || return 1
    click text "File path" || return 1
    xdotool key ctrl+a ctrl+v
}

# journal QUERY: a python expression over the journal's entries `j` (a list), printed.
journal() {
    python3 - "$EMU_DIR/journal.jsonl" "$1" <<'PY'
import json, sys
j = [json.loads(line) for line in open(sys.argv[1])]
j.sort(key=lambda e: e["seq"])
print(eval(sys.argv[2]))
PY
}
uploads() { journal 'len([e for e in j if e["endpoint"] == "file_upload"])'; }
streams_done() { journal 'len([e for e in j if e["endpoint"] == "file_transcribe"])'; }

# An audio file of a second.
audio_file() { ffmpeg -nostdin -v error -f lavfi -i "sine=frequency=330:duration=1" -c:a libopus "$1" -y; }

cat >"$WORK/scenario.json" <<JSON
{"stream_delay": 1, "progress_steps": 3, "transcript_text": "$TEXT",
 "transcription_servers": [{"name": "ts-1"}]}
JSON
e2e_start_emulator --scenario "$WORK/scenario.json" --max-seconds 900

e2e_start_app
check "the application finishes launching" wait_for 30 e2e_log_has "applicationDidBecomeActive() - appFinishedLaunching: true"
check "the e-mail login by code succeeds" e2e_login "files@example.org"
check "the main window opens" e2e_open_main_window
# The accessibility bus can take a while to show a freshly started session's windows.
check "the sidebar shows the Files tab" wait_for 30 shown "list item" --prefix "📁"
click "list item" --prefix "📁"
check "the Files tab shows its path field" wait_for 15 shown text "File path"

# ---- a pasted path: upload, three progress lines, the final text alone, one success entry ----------------
audio_file "$WORK/meeting.ogg"
SUCCESS_BEFORE=$(entries 4)
# The upload is held for a moment, so that its row can be seen.
e2e_emulator_control fault '{"server": "ts-1", "fault": {"kind": "hang", "seconds": 2, "times": 1, "endpoints": ["file_upload"]}}' >/dev/null
state watch "$WORK/happy" 60 "$TEXT" "File Transcript" "Uploading file..." "Transcribing file..." &
WATCH_PID=$!
# The watcher has found the pane before the path goes in.
wait_for 20 test -s "$WORK/happy/states.txt"
check "the path is pasted into the field" paste_path "$WORK/meeting.ogg"
WATCH_RC=0
wait "$WATCH_PID" || WATCH_RC=$?
check "the final text arrives in the File Transcript pane" [ "$WATCH_RC" -eq 0 ]
echo "    what the pane showed:"; sed 's/^/      /' "$WORK/happy/states.txt"
shown_in_order() {
    python3 - "$WORK/happy/states.txt" "$TEXT" <<'PY'
import sys
text = sys.argv[2]
states = [line.rstrip("\n").split(" | ", 1) for line in open(sys.argv[1])]
# Upload row first, with the pane empty; then the transcription row while the lines come one by one; then
# the rows gone and the final text alone.
upload = [i for i, (flags, t) in enumerate(states) if flags == "1 0" and t == ""]
lines = ["Transcribing: 25%", "Transcribing: 25%\\nTranscribing: 50%",
         "Transcribing: 25%\\nTranscribing: 50%\\nTranscribing: 75%"]
progress = [next((i for i, (flags, t) in enumerate(states) if flags == "0 1" and t == want), None) for want in lines]
texts = [t for flags, t in states]
final = texts.index(text) if text in texts else None
ok = upload and None not in progress and final is not None and \
    upload[0] < progress[0] < progress[1] < progress[2] < final and states[final][0] == "0 0" and \
    all(t in ("", text) or t in lines for t in texts)
sys.exit(0 if ok else 1)
PY
}
check "upload row, then the three progress lines one by one, then the final text alone" shown_in_order
check "screenshots of each step are taken" test -s "$WORK/happy/state-0.png"
upload_conforms() {
    python3 - "$EMU_DIR/journal.jsonl" "$(sha256sum "$WORK/meeting.ogg" | cut -d' ' -f1)" <<'PY'
import json, sys
j = sorted((json.loads(line) for line in open(sys.argv[1])), key=lambda e: e["seq"])
up = [e for e in j if e["endpoint"] == "file_upload"]
get = [e for e in j if e["endpoint"] == "file_transcribe"]
if len(up) != 1 or len(get) != 1:
    sys.exit("uploads %d, streams %d" % (len(up), len(get)))
up, get = up[0], get[0]
q = dict(up["query"])
problems = []
if [k for k, v in up["query"]] != ["diarization", "file_hash", "device_id", "os", "app", "languages"]:
    problems.append("upload items %s" % up["query"])
if q.get("diarization") != "false" or q.get("file_hash") != sys.argv[2]:
    problems.append("diarization %s, file_hash %s" % (q.get("diarization"), q.get("file_hash")))
if up["verdict"] != "ok" or get["verdict"] != "ok":
    problems.append("verdicts %s %s" % (up["verdict"], get["verdict"]))
if up["fields"][0]["filename"] != "meeting.ogg":
    problems.append("name %s" % up["fields"][0]["filename"])
uuid = up["notes"].get("file_uuid")
if get["path"] != "/transcribe/file/" + str(uuid) or get["server"] != up["server"]:
    problems.append("stream %s on %s, upload %s on %s" % (get["path"], get["server"], uuid, up["server"]))
if [k for k, v in get["query"]] != ["diarization", "device_id", "os", "app", "languages"]:
    problems.append("stream items %s" % get["query"])
if get["seq"] < up["seq"]:
    problems.append("stream before upload")
if problems:
    print("; ".join(problems))
sys.exit(1 if problems else 0)
PY
}
check "the journal: the upload with its items in order, then the stream of its uuid on the same server" upload_conforms
check "the store gains one success entry with the text" wait_for 10 \
    bash -c '[ "$1" = "$(python3 -c "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute(\"SELECT COUNT(*) FROM LogEntry WHERE level = 4 AND message = ?\", (sys.argv[2],)).fetchone()[0])" "$2" "$3")" ]' \
    _ 1 "$STORE" "$TEXT"
check "no other success entry" [ "$(entries 4)" -eq $((SUCCESS_BEFORE + 1)) ]

click "push button" "Copy 📋"
check "Copy puts the text on the clipboard" wait_for 10 bash -c '[ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ]' _ "$TEXT"

# ---- what goes wrong: one case a line -----------------------------------------------------------------------
# file name | fault of ts-1 (JSON or -) | the error row | history entries of level error it adds | alerts it adds
e2e_emulator_config '{"stream_delay": 0.05}'
STREAM_REFUSED="Your session on this server has ended."
UPLOAD_ONLY='"endpoints": ["file_upload"]'
STREAM_ONLY='"endpoints": ["file_transcribe"]'
while IFS='|' read -r name fault row errors alerts_added; do
    [ -n "$name" ] || continue
    if [ "$name" = notes.zip ]; then printf 'PK\003\004' >"$WORK/$name"; else audio_file "$WORK/$name"; fi
    [ "$fault" = - ] || e2e_emulator_control fault "{\"server\": \"ts-1\", \"fault\": $fault}" >/dev/null
    errors_before=$(entries 2) alerts_before=$(alerts) uploads_before=$(uploads)
    paste_path "$WORK/$name"
    check "$name: the error row reads \"$row\"" wait_for 30 error_row_is "$row"
    check "$name: $errors error entries" wait_for 10 bash -c '[ "$(python3 -c "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute(\"SELECT COUNT(*) FROM LogEntry WHERE level = 2\").fetchone()[0])" "$1")" -eq "$2" ]' \
        _ "$STORE" $((errors_before + errors))
    if [ "$alerts_added" -gt 0 ]; then
        check "$name: an alert" wait_for 10 bash -c '[ "$(grep -acF "showAlertForError() - error.debugDescription" "$1")" -ge "$2" ]' _ "$LOG" $((alerts_before + alerts_added))
    fi
    check "$name: $alerts_added alerts" [ "$(alerts)" -eq $((alerts_before + alerts_added)) ]
    check "$name: the rows are gone" wait_for 10 not_shown label "Transcribing file..."
    if [ "$name" = notes.zip ]; then
        check "$name: nothing is uploaded" [ "$(uploads)" -eq "$uploads_before" ]
        read -r RX RY RW RH < <(wfind label "$row")
        bash "$E2E/screenshot.sh" "$WORK/zip.png" >/dev/null 2>&1
        red=$(e2e_pixels "$WORK/zip.png" $((RX - RW / 2)) $((RY - RH / 2)) "$RW" "$RH")
        red=${red#red=}; red=${red%% *}
        check "$name: the error row is red ($red of its pixels)" awk -v r="$red" 'BEGIN { exit !(r > 0.02) }'
    fi
    e2e_emulator_fault ts-1 null
done <<CASES
notes.zip|-|Error: Only audio and video files are supported.|0|0
upload-500.ogg|{"kind": "http500", "times": 1, $UPLOAD_ONLY}|Error (500): No balancers available. Try again later.|1|1
upload-401.ogg|{"kind": "unauthorized", "times": 1, $UPLOAD_ONLY}|Error (401): No balancers available. Try again later.|1|1
stream-401.ogg|{"kind": "unauthorized", "times": 1, "message": "$STREAM_REFUSED", $STREAM_ONLY}|Error (401): $STREAM_REFUSED|1|0
stream-malformed.ogg|{"kind": "malformed", "times": 1, $STREAM_ONLY}|Error*|1|0
stream-drop.ogg|{"kind": "drop", "times": 1, $STREAM_ONLY}|Error*|1|0
CASES

# ---- Cancel while transcribing: the stream ends, nothing is added after --------------------------------------
# A long stream, so that Cancel comes while it runs however slow the accessibility bus is.
e2e_emulator_config '{"stream_delay": 2, "progress_steps": 20}'
audio_file "$WORK/long-talk.ogg"
entries_before=$(sql "SELECT COUNT(*) FROM LogEntry")
paste_path "$WORK/long-talk.ogg"
progress_shows() { [[ "$(state text "File Transcript")" == "Transcribing: "* ]]; }
check "cancel: progress lines show" wait_for 30 progress_shows
# The pulsating bar: on screen while the file is transcribed, its pixels changing from one screenshot to the next.
BAR="Transcription progress"
bar_crop() {
    python3 - "$1" $(wfind "progress bar" "$BAR") <<'PY'
import hashlib, struct, sys, zlib
path, cx, cy, w, h = sys.argv[1], *map(int, sys.argv[2:6])
data, pos, idat, width = open(path, "rb").read(), 8, b"", 0
while pos < len(data):
    n, kind = struct.unpack(">I4s", data[pos:pos + 8])
    width = struct.unpack(">I", data[pos + 8:pos + 12])[0] if kind == b"IHDR" else width
    idat += data[pos + 8:pos + 8 + n] if kind == b"IDAT" else b""
    pos += 12 + n
raw, stride = zlib.decompress(idat), 1 + 3 * width
rows = [raw[y * stride + 1 + 3 * (cx - w // 2):y * stride + 1 + 3 * (cx - w // 2 + w)] for y in range(cy - h // 2, cy - h // 2 + h)]
print(hashlib.sha1(b"".join(rows)).hexdigest())
PY
}
bar_moves() {
    bash "$E2E/screenshot.sh" "$WORK/bar-1.png" && bash "$E2E/screenshot.sh" "$WORK/bar-2.png" &&
        [ "$(bar_crop "$WORK/bar-1.png")" != "$(bar_crop "$WORK/bar-2.png")" ]
}
check "cancel: the pulsating bar shows" shown "progress bar" "$BAR"
check "cancel: the bar moves" wait_for 10 bar_moves
click "push button" "Cancel"
check "cancel: the transcription row goes" wait_for 10 not_shown label "Transcribing file..."
check "cancel: the bar goes with it" wait_for 10 not_shown "progress bar" "$BAR"
AT_CANCEL=$(state text "File Transcript")
# The stream of the last upload's file, once the server has noticed that the client left.
stream_gone() {
    [ "$(journal '[e.get("client_gone") for e in j if e["endpoint"] == "file_transcribe" and
        e["path"].endswith([u for u in j if u["endpoint"] == "file_upload"][-1]["notes"]["file_uuid"])]')" = "[True]" ]
}
check "cancel: the journal marks the stream client_gone" wait_for 15 stream_gone
KEPT=$(state text "File Transcript")
check "cancel: nothing is added after ($(printf %s "$KEPT" | wc -l) lines)" \
    bash -c '[ "$1" = "$2" ] && [[ "$2" == "Transcribing: "* ]]' _ "$AT_CANCEL" "$KEPT"
check "cancel: no error row" not_shown label "Error" --prefix --in "File Transcript"
check "cancel: no history entry" [ "$(sql "SELECT COUNT(*) FROM LogEntry")" -eq "$entries_before" ]
e2e_emulator_config '{"stream_delay": 0.05, "progress_steps": 3}'

# ---- Cancel while a large file is read: the upload row shows at once, and Cancel ends the run ---------------
# Sparse, so it costs no disk; its digest still takes seconds.
truncate -s 4G "$WORK/large.ogg"
uploads_before=$(uploads) alerts_before=$(alerts)
paste_path "$WORK/large.ogg"
check "large file: the upload row shows while the file is read" wait_for 10 shown label "Uploading file..." --prefix
click "push button" "Cancel"
check "large file: the error row names the cancellation" wait_for 10 error_row_is "Error: The upload was cancelled."
check "large file: the upload row goes" wait_for 10 not_shown label "Uploading file..." --prefix
check "large file: one alert" [ "$(alerts)" -eq $((alerts_before + 1)) ]
# The digest of 4 GB takes many seconds and the upload reads the file again: a run still going holds
# the file open, one that has ended does not, and can upload nothing later.
large_file_released() {
    [ -d "/proc/$ORDELLA_PID/fd" ] && ! find "/proc/$ORDELLA_PID/fd" -lname "$WORK/large.ogg" | grep -q .
}
check "large file: the application lets go of the file" wait_for 10 large_file_released
check "large file: nothing is uploaded, then or later" [ "$(uploads)" -eq "$uploads_before" ]
rm -f "$WORK/large.ogg"

# ---- a name full of URL characters stays one path segment -------------------------------------------------
ODD='a?b#c%.ogg'
audio_file "$WORK/$ODD"
paste_path "$WORK/$ODD"
check "odd name: the text arrives" wait_for 30 pane_is "File Transcript" "$TEXT"
odd_upload() {
    python3 - "$EMU_DIR/journal.jsonl" "$ODD" "$(sha256sum "$WORK/$ODD" | cut -d' ' -f1)" <<'PY'
import json, sys
j = sorted((json.loads(line) for line in open(sys.argv[1])), key=lambda e: e["seq"])
up = [e for e in j if e["endpoint"] == "file_upload"][-1]
field = up["fields"][0]
ok = up["verdict"] == "ok" and field["filename"] == sys.argv[2] and field["sha256"] == sys.argv[3] and \
    dict(up["query"]).get("file_hash") == sys.argv[3] and up["path"].count("/") == 3
if not ok:
    print(up["path"], up["verdict"], field, up["query"])
sys.exit(0 if ok else 1)
PY
}
check "odd name: it arrives as one path segment with its file_hash" odd_upload

# ---- recording the microphone and the computer's audio: two files, the Microphone pane first ---------------
sox -n -r 48000 -c 2 "$WORK/tone.wav" synth 4 sine 440 vol 0.5
click "push button" "Recording mode"
# The popped-up menu is not on the accessibility bus; it holds the keyboard: Up from no item picks the last
# one, "Record Microphone and Computer Speakers" (the stored mode and the button's title below tell).
wait_for 10 bash -c 'xdotool search --onlyvisible --class ordella 2>/dev/null | while read -r w; do
    xwininfo -id "$w" | grep -q "Override Redirect State: yes" && xwininfo -id "$w" | grep -q "Height: *[6-9][0-9]" && exit 0; done; exit 1'
xdotool key Up Return
check "record: the mode is kept" wait_for 10 grep -q "filesMenuRecordingMode=both" "$XDG_CONFIG_HOME/Ordella/Ordella.conf"
click "push button" "Record Microphone and Computer Speakers"
check "record: the button counts the time" wait_for 10 shown "push button" "Stop recording • " --prefix
uploads_before=$(uploads)
paplay --device=ordella_speaker "$WORK/tone.wav" &
TONE_PID=$!
bash "$E2E/speak.sh" "This is the microphone speaking."
wait "$TONE_PID"
TONE_PID=""
click "push button" "Stop recording • " --prefix
recording_of() { find "$HOME/Documents" "$XDG_DATA_HOME" -name "*_$1.caf" 2>/dev/null | head -n 1; }
readable() {
    local d
    d=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$(recording_of "$1")" 2>/dev/null)
    awk -v d="$d" 'BEGIN { exit !(d > 1) }'
}
check "record: the microphone file is readable audio" wait_for 20 readable mic
check "record: the computer's audio file is readable audio" wait_for 20 readable sys
check "record: the Microphone pane fills" wait_for 60 pane_is "Microphone Transcript" "$TEXT"
check "record: the Computer Speakers pane fills" wait_for 60 pane_is "Computer Speakers Transcript" "$TEXT"
mic_then_sys() {
    python3 - "$EMU_DIR/journal.jsonl" "$uploads_before" "$(sha256sum "$(recording_of mic)" | cut -d' ' -f1)" \
        "$(sha256sum "$(recording_of sys)" | cut -d' ' -f1)" <<'PY'
import json, sys
j = sorted((json.loads(line) for line in open(sys.argv[1])), key=lambda e: e["seq"])
ups = [e for e in j if e["endpoint"] == "file_upload"][int(sys.argv[2]):]
if len(ups) != 2 or [u["fields"][0]["sha256"] for u in ups] != sys.argv[3:5]:
    sys.exit("uploads: %s" % [(u["fields"][0]["filename"], u["fields"][0]["sha256"]) for u in ups])
mic_uuid = ups[0]["notes"]["file_uuid"]
mic_get = [e for e in j if e["endpoint"] == "file_transcribe" and e["path"].endswith(mic_uuid)]
# The computer's audio goes up only once the microphone's transcription has ended.
sys.exit(0 if mic_get and mic_get[0]["verdict"] == "ok" and ups[1]["seq"] > mic_get[0]["seq"] else 1)
PY
}
check "record: the microphone is uploaded and transcribed first, then the computer's audio" mic_then_sys

# ---- Download twice into one folder: the second fails, the first copy stays -----------------------------
mkdir -p "$WORK/downloads"
MIC=$(recording_of mic)
COPY="$WORK/downloads/$(basename "$MIC")"
download_to() {
    click "push button" "Download ⬇️" 0 || return 1
    wait_for 15 xdotool search --onlyvisible --name "Select Download Location" || return 1
    e2e_focus_window "$(xdotool search --onlyvisible --name "Select Download Location" | head -n 1)" || return 1
    xdotool type --delay 20 "$1"
    xdotool key Return
    wait_for 15 bash -c '! xdotool search --onlyvisible --name "Select Download Location"'
}
check "download: the folder dialog takes the folder" download_to "$WORK/downloads"
check "download: the copy arrives, byte for byte" wait_for 10 cmp -s "$MIC" "$COPY"
# The user's own changes to the copy must survive a second download.
printf 'kept by the user' >>"$COPY"
KEPT_SUM=$(sha256sum "$COPY" | cut -d' ' -f1)
failures_before=$(count_lines "DownloadButton{} - download failed")
check "download: the dialog takes the same folder again" download_to "$WORK/downloads"
check "download: the second copy fails" wait_for 10 bash -c '[ "$(grep -acF "DownloadButton{} - download failed" "$1")" -gt "$2" ]' _ "$LOG" "$failures_before"
check "download: the first copy stays as it was" [ "$(sha256sum "$COPY" | cut -d' ' -f1)" = "$KEPT_SUM" ]
check "download: nothing else is in the folder" [ "$(ls "$WORK/downloads" | wc -l)" -eq 1 ]

e2e_finish
