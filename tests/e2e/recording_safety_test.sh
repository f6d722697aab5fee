#!/usr/bin/env bash
# A spoken recording is never lost: a kill during a recording leaves a file that plays up to about
# its last second and is logged at the next start; quitting (SIGTERM or the tray menu) while recording
# finishes the file and keeps it in the history as cancelled; a full disk keeps what was recorded and
# tells the user; the application's files are private (also those an earlier version left open);
# two launches at the same moment leave one process.
set -u
. "$(dirname "$0")/lib.sh"
e2e_require_session
e2e_fresh_home

DATA="$XDG_DATA_HOME/Ordella"
LOG="$DATA/logs/app_log.txt"
STORE="$DATA/Persistence.sqlite"
RECORDINGS="$HOME/Documents/Ordella/recordings"
SMALL=""
FILLER=""
cleanup() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    xdotool keyup "${XK_ALT_R:-108}" 2>/dev/null
    bash "$E2E/target-window.sh" stop >/dev/null 2>&1
    # The folder goes also when the small disk could not be mounted on it (rmdir leaves a busy mount alone).
    if [ -n "$SMALL" ]; then
        umount "$SMALL" 2>/dev/null
        rmdir "$SMALL" 2>/dev/null
    fi
}
trap cleanup EXIT

logged() { grep -aqF -- "$1" "$LOG"; }
logged_times() { [ "$(grep -acF -- "$1" "$LOG" 2>/dev/null)" -ge "$2" ]; }
launches=0
start_app() {
    e2e_start_app
    launches=$((launches + 1))
    wait_for 20 logged_times "applicationDidBecomeActive() - appFinishedLaunching: true" "$launches" &&
        wait_for 10 logged_times "selectOptimalInputDevice() - selected mic: Ordella_Microphone" "$launches"
}

# The newest recording started after the mark file.
MARK="$HOME/mark"
newest_recording() { find "$1" -type f -name 'rec_*.caf' -newer "$MARK" 2>/dev/null | sort | tail -n 1; }
seconds_in() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1" 2>/dev/null; }
decodes_at_least() {
    local f d
    f=$(newest_recording "$1")
    [ -n "$f" ] || return 1
    d=$(seconds_in "$f")
    [ -n "$d" ] && awk -v d="$d" -v min="$2" 'BEGIN { exit !(d >= min) }'
}
# Decoded with ffmpeg to the end, the mean level is that of speech, far above silence (-91 dB).
holds_speech() {
    local mean
    mean=$(ffmpeg -v info -nostats -i "$1" -af volumedetect -f null - 2>&1 | awk '/mean_volume/ { print $5 }')
    [ -n "$mean" ] && awk -v m="$mean" 'BEGIN { exit !(m > -50) }'
}
# The data chunk has its size: the writer finished the file.
is_finished() {
    python3 - "$1" <<'PY'
import struct, sys
d = open(sys.argv[1], 'rb').read()
p = 8
while p + 12 <= len(d):
    t, s = d[p:p + 4], struct.unpack('>q', d[p + 4:p + 12])[0]
    if t == b'data':
        sys.exit(0 if s >= 4 and p + 12 + s == len(d) else 1)
    p += 12 + s
sys.exit(1)
PY
}
cancelled_row_for() {
    [ "$(sqlite3 "$STORE" "SELECT count(*) FROM LogEntry WHERE message = 'Cancelled recording.' AND fileURL LIKE '%/$(basename "$1")'" 2>/dev/null)" = 1 ]
}
mode_is() { [ "$(stat -c %a "$2")" = "$1" ]; }
all_private() {
    local f
    for f in "$DATA" "$DATA/logs" "$RECORDINGS" "$RECORDINGS/2020" "$RECORDINGS/2020/01/02"; do mode_is 700 "$f" || return 1; done
    for f in "$STORE" "$LOG" "$DATA/logs/old_log.txt" "$OLD_RECORDING"; do mode_is 600 "$f" || return 1; done
}

# Holds right Alt over the target window and speaks in the background, once a recording runs. The
# shortcut counts only while another application is in front, which the application may learn a moment
# after the focus moved (after a restart it shows its own window): a press that started nothing is
# released and made again.
SPEAKER=""
recordings_started() { grep -ac -- "- result: true" "$LOG"; }
started_since() { [ "$(recordings_started)" -gt "$1" ]; }
start_speaking_recording() {
    local before tries
    touch "$MARK"
    sleep 0.01 # the recording's file must be newer than the mark (file times are not finer than the clock tick)
    before=$(recordings_started)
    for ((tries = 0; tries < 5; tries++)); do
        bash "$E2E/target-window.sh" focus >/dev/null
        xdotool keydown "${XK_ALT_R:-108}"
        wait_for 3 started_since "$before" && break
        xdotool keyup "${XK_ALT_R:-108}"
    done
    started_since "$before" || return 1
    bash "$E2E/speak.sh" "$1" >/dev/null 2>&1 &
    SPEAKER=$!
}
stop_speaking() {
    [ -n "$SPEAKER" ] && wait "$SPEAKER" 2>/dev/null
    SPEAKER=""
    xdotool keyup "${XK_ALT_R:-108}"
}
SENTENCE="The quick brown fox jumps over the lazy dog, and then it runs far away into the quiet green forest."

# ---- An earlier version's files: readable by others, and an old recording no history row names.
mkdir -p "$DATA/logs" "$RECORDINGS/2020/01/02"
chmod 755 "$DATA" "$DATA/logs" "$HOME/Documents/Ordella" "$RECORDINGS" "$RECORDINGS/2020" "$RECORDINGS/2020/01" "$RECORDINGS/2020/01/02"
OLD_RECORDING="$RECORDINGS/2020/01/02/rec_20200102-101010-000.caf"
printf 'not really audio' >"$OLD_RECORDING"
printf 'an old log\n' >"$DATA/logs/old_log.txt"
sqlite3 "$STORE" "PRAGMA user_version = 0;" && touch "$LOG"
chmod 644 "$OLD_RECORDING" "$DATA/logs/old_log.txt" "$STORE" "$LOG"
touch -d '2020-01-02 10:10:10' "$OLD_RECORDING"

check "the application finishes launching and chooses the microphone" start_app
check "an earlier run's recording is logged, not touched" wait_for 10 logged "1 recording(s) under $RECORDINGS are not in the history"
check "files an earlier version left open become private (0700 folders, 0600 files)" wait_for 10 all_private
check "the old recording is still there" test -f "$OLD_RECORDING"
bash "$E2E/target-window.sh" start >/dev/null || { echo "FAIL - target window did not start"; exit 1; }

# ---- SIGKILL during a spoken recording.
check "holding right Alt records" start_speaking_recording "$SENTENCE"
check "a killed recording's file already plays 2 s while recording" wait_for 15 decodes_at_least "$RECORDINGS" 2.0
kill -KILL "$ORDELLA_PID"
wait "$ORDELLA_PID" 2>/dev/null
ORDELLA_PID=""
stop_speaking
KILLED=$(newest_recording "$RECORDINGS")
check "after the kill the file decodes to at least 2 s" decodes_at_least "$RECORDINGS" 2.0
check "and holds speech" holds_speech "$KILLED"
check "the killed recording is private" mode_is 600 "$KILLED"

check "restarted after the kill, it runs normally" start_app
check "the killed recording is logged as not in the history" wait_for 10 logged "2 recording(s) under $RECORDINGS are not in the history"
check "folders and files made by this version are private" bash -c "[ \$(stat -c %a '$(dirname "$KILLED")') = 700 ]"

# ---- SIGTERM while recording: the file is finished and kept as a cancelled recording.
check "holding right Alt records" start_speaking_recording "$SENTENCE"
check "recording before SIGTERM" wait_for 15 decodes_at_least "$RECORDINGS" 1.0
TERMINATED=$(newest_recording "$RECORDINGS")
T0=$(date +%s%N)
check "SIGTERM while recording quits with status 0" e2e_stop_app 5
echo "     (quit $(( ($(date +%s%N) - T0) / 1000000 )) ms after SIGTERM)"
stop_speaking
check "the file is finished" is_finished "$TERMINATED"
check "it holds speech" holds_speech "$TERMINATED"
check "the history keeps it as \"Cancelled recording.\"" cancelled_row_for "$TERMINATED"

# ---- Quit from the tray menu while recording: the same.
check "restarted" start_app
check "the tray icon is shown" wait_for 15 e2e_tray_icon_shown
check "holding right Alt records" start_speaking_recording "$SENTENCE"
check "recording before the tray's Quit" wait_for 15 decodes_at_least "$RECORDINGS" 1.0
QUITTED=$(newest_recording "$RECORDINGS")
read -r TX TY < <(e2e_tray_icon_position)
xdotool mousemove "$TX" "$TY" click 1
check "the tray menu opens while recording" wait_for 5 e2e_menu_popup_shown
# From the bottom: Cancel (shown while recording), then Quit.
xdotool key Up Up Return
check "Quit is chosen in the tray menu" wait_for 5 logged "AppMenuBar.didClickQuitApp()"
quit_from_tray() {
    local i
    for ((i = 0; i < 50; i++)); do
        kill -0 "$ORDELLA_PID" 2>/dev/null || break
        sleep 0.1
    done
    ! kill -0 "$ORDELLA_PID" 2>/dev/null && wait "$ORDELLA_PID"
}
check "the application quits with status 0" quit_from_tray
ORDELLA_PID=""
stop_speaking
check "the file is finished" is_finished "$QUITTED"
check "the history keeps it as \"Cancelled recording.\"" cancelled_row_for "$QUITTED"

# ---- Two launches at the same moment leave one process.
"$ORDELLA_BIN" >"$HOME/ordella-a.out" 2>&1 &
A=$!
"$ORDELLA_BIN" >"$HOME/ordella-b.out" 2>&1 &
B=$!
one_left() {
    local alive=0
    kill -0 "$A" 2>/dev/null && alive=$((alive + 1))
    kill -0 "$B" 2>/dev/null && alive=$((alive + 1))
    [ "$alive" = 1 ]
}
check "of two launches at the same moment one steps aside" wait_for 20 one_left
if kill -0 "$A" 2>/dev/null; then ORDELLA_PID=$A; wait "$B" 2>/dev/null; else ORDELLA_PID=$B; wait "$A" 2>/dev/null; fi
launches=$((launches + 1))
check "the one left runs" wait_for 20 logged_times "applicationDidBecomeActive() - appFinishedLaunching: true" "$launches"
check "the other one is still alone a moment later" one_left
check "it quits with status 0" e2e_stop_app 10

# ---- A full disk during a recording.
SMALL=$(mktemp -d "${TMPDIR:-/tmp}/ordella-small.XXXXXX")
if mount -t tmpfs -o size=320k,mode=0700 tmpfs "$SMALL" 2>/dev/null; then
    mkdir -p "$XDG_CONFIG_HOME/Ordella"
    printf '[General]\nsaveRecordingsFolder=%s\n' "$SMALL/recordings" >>"$XDG_CONFIG_HOME/Ordella/Ordella.conf"
    mkdir -p "$SMALL/recordings"
    # About 22 KB left: the header and two or three seconds of speech.
    FILLER="$SMALL/filler"
    avail=$(df -B1 --output=avail "$SMALL" | tail -n 1)
    head -c $((avail - 22528)) /dev/zero >"$FILLER"
    check "restarted with its recordings on a small disk" start_app
    check "holding right Alt records" start_speaking_recording "$SENTENCE"
    check "the disk fills during the recording: the recording ends with a write error" wait_for 20 \
        logged "the recording could not be written, kept what was recorded"
    FULL=$(newest_recording "$SMALL/recordings")
    after_write_error() {
        awk '/the recording could not be written/ { failed = 1 } failed && /'"$1"'/ { seen = 1 } END { exit !seen }' "$LOG"
    }
    # The toast's red card in the middle of the screen (the log line comes before the never-show-again check).
    toast_on_screen() {
        local png="$HOME/toast.png" sw sh
        read -r sw sh < <(xdotool getdisplaygeometry)
        bash "$E2E/screenshot.sh" "$png" >/dev/null 2>&1 && e2e_red_card_at "$png" $((sw / 2)) $((sh / 2))
    }
    check "the user sees the write error" wait_for 10 toast_on_screen
    check "the application returns to idle" wait_for 5 after_write_error 'caller: setupMenuWithMainMenu\(\)'
    stop_speaking
    check "the partial file is kept and plays" decodes_at_least "$SMALL/recordings" 1.0
    check "it holds speech" holds_speech "$FULL"
    rm -f "$FILLER"
    SUCCESSES=$(grep -acF "audioRecorderDidFinishRecording() - success: true" "$LOG")
    check "holding right Alt records again" start_speaking_recording "Hello again, the disk has room now."
    stop_speaking
    check "once space is freed the next recording works" wait_for 10 \
        logged_times "audioRecorderDidFinishRecording() - success: true" $((SUCCESSES + 1))
    NEXT=$(newest_recording "$SMALL/recordings")
    check "its file is finished" is_finished "$NEXT"
    check "and holds speech" holds_speech "$NEXT"
    check "quits with status 0" e2e_stop_app 10
else
    # Without the small disk the full-disk checks cannot run: a skip on a developer's machine (unless a
    # check above failed), a failure under CI.
    [ "$FAILED" -eq 0 ] || { e2e_finish; exit 1; }
    e2e_skip "a small file system cannot be mounted here (needs root): the full-disk checks"
fi

e2e_finish
