#!/usr/bin/env bash
# The History tab on a real desktop, with a store seeded as the dictation leaves it: the tray's
# History opens the tab at its newest entry, an error shows in red, a click copies the whole
# message, play is heard on the speaker, "show" reaches the desktop's file manager, "Transcribe
# again" adds a success entry on top, a one-day retention removes an older entry with its recording
# when Configure closes, "Wipe all" empties list and folder; the About page's rows open their
# addresses.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_accessibility
e2e_fresh_home

DATA="$XDG_DATA_HOME/Ordella"
LOG="$DATA/logs/app_log.txt"
STORE="$DATA/Persistence.sqlite"
RECORDINGS="$HOME/Documents/Ordella/recordings"
HERE="$(cd "$(dirname "$0")" && pwd)"
HELPERS="$HERE/helpers"
SHOTS="${ORDELLA_BUILD_DIR:-/tmp}/e2e-shots"
mkdir -p "$SHOTS"
STANDIN_PID=""
PAREC_PID=""
cleanup() {
    xdotool keyup Escape keyup Return keyup Down 2>/dev/null # nothing stays held if the test is stopped midway
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    [ -n "$STANDIN_PID" ] && kill "$STANDIN_PID" 2>/dev/null
    [ -n "$PAREC_PID" ] && kill "$PAREC_PID" 2>/dev/null
    e2e_stop_emulator
}
trap cleanup EXIT

log_has() { grep -aqF -- "$1" "$LOG" 2>/dev/null; }
sql() { sqlite3 "$STORE" "$1"; }
now_ms() { echo $(( $(date +%s%3N) )); }

# ---- the stand-ins: the desktop's file manager on the session bus, xdg-open on PATH ----
SHOWN="$HOME/show-items.txt"
/usr/bin/python3 "$HELPERS/file_manager_standin.py" "$SHOWN" >"$HOME/standin.out" 2>&1 &
STANDIN_PID=$!
wait_for 10 grep -qx ready "$HOME/standin.out" || { echo "FAIL - the file manager stand-in did not start"; exit 1; }
mkdir -p "$HOME/bin"
OPENED="$HOME/xdg-open.txt"
printf '#!/bin/sh\necho "$@" >>"%s"\n' "$OPENED" >"$HOME/bin/xdg-open"
chmod +x "$HOME/bin/xdg-open"
export PATH="$HOME/bin:$PATH"
unset BROWSER DEFAULT_BROWSER

# ---- logged in against the emulator, then the store seeded while Ordella is not running ----
# The floating button floats above every window: off, so it covers no row this test looks at.
mkdir -p "$XDG_CONFIG_HOME/Ordella"
printf '[General]\nfloatingButtonActivation=false\n' >"$XDG_CONFIG_HOME/Ordella/Ordella.conf"
e2e_start_emulator
e2e_start_app
check "Ordella starts" wait_for 30 log_has "applicationDidBecomeActive() - appFinishedLaunching: true"
# The session's keyring may still hold a token from an earlier test: then Ordella is logged in already.
login_screen_known() { e2e_login_screen_is emailEntry || e2e_login_screen_is loggedIn; }
log_in() {
    wait_for 20 login_screen_known || return 1
    e2e_login_screen_is loggedIn && return 0
    e2e_login "history@example.com"
}
check "logs in" log_in
check "quits to seed the store" e2e_stop_app 10

mkdir -p "$RECORDINGS"
# WAV content under the recorders' own names: only those are ever deleted by the app.
tone() { ffmpeg -v error -y -f lavfi -i "sine=frequency=$2:duration=$3" -af volume=0.8 -ar 16000 -ac 1 -f wav "$1"; }
ERROR_REC="$RECORDINGS/rec_error.caf"
OLD_REC="$RECORDINGS/rec_old.caf"
tone "$ERROR_REC" 660 3
tone "$OLD_REC" 440 1
NOW=$(now_ms)
HOUR=3600000
ERROR_TEXT="Transcription failed: the server refused the recording"
LONG_TEXT="Success with a long text $(printf 'word%.0s ' $(seq 1 60))end"
seed() { # timestamp|NULL level message fileURL|NULL duration|NULL
    sql "INSERT INTO LogEntry (timestamp, level, message, requestID, fileURL, fileDurationString)
         VALUES ($1, $2, '$3', '$(cat /proc/sys/kernel/random/uuid | tr a-z A-Z)', $4, $5);"
}
# Older entries below, so the list scrolls.
for i in $(seq 1 40); do
    seed $((NOW - (2 + i) * HOUR / 4)) 0 "Filler entry $i" NULL "'0:00'"
done
seed "NULL" 0 "An entry without timestamp" NULL NULL
seed $((NOW - 25 * HOUR)) 4 "An entry from yesterday" "'file://$OLD_REC'" "'0:01'"
seed $((NOW - HOUR / 2)) 4 "$LONG_TEXT" NULL "'0:00'"
seed $((NOW - 60000)) 2 "$ERROR_TEXT" "'file://$ERROR_REC'" "'0:03'"
check "the store holds the seeded entries" test "$(sql 'SELECT count(*) FROM LogEntry')" -eq 44

e2e_start_app
check "Ordella starts again" wait_for 30 log_has "applicationDidBecomeActive() - appFinishedLaunching: true"
wait_for 15 e2e_tray_icon_shown
# The main window is open on another tab and in front; the tray then switches it to History.
check "the main window opens on another tab" e2e_open_main_window

# Chooses the tray menu's History entry and brings the main window to the front.
tray_history() {
    e2e_tray_choose "'History' in t" "AppMenuBar.didClickOpenHistory()" || return 1
    wait_for 10 e2e_main_window || return 1
    xdotool windowactivate --sync "$(e2e_main_window)" >/dev/null 2>&1
}

# window_box: "x y w h" of the main window on the screen.
window_box() {
    xwininfo -id "$(e2e_main_window)" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}
# red_text: "count left top right bottom" (screen coordinates) of the red text in the main window's
# upper part (the first rows of the list).
red_text() {
    local shot="$HOME/shot.png" x y w h
    read -r x y w h < <(window_box) || return 1
    bash "$E2E/screenshot.sh" "$shot" >/dev/null 2>&1 || return 1
    # Right of the sidebar (its icons have red of their own).
    /usr/bin/python3 "$HELPERS/colour_box.py" "$shot" "$((x + 170))" "$y" "$((w - 170))" "$((h / 3))" red
}
red_at_top() { local n; read -r n _ < <(red_text); [ "${n:-0}" -gt 60 ]; }
no_red_at_top() { local n; read -r n _ < <(red_text); [ "${n:-0}" -lt 10 ]; }

check "the tray's History opens the main window" tray_history
check "the newest entry, an error, shows in red at the top" wait_for 10 red_at_top
bash "$E2E/screenshot.sh" "$SHOTS/history-top.png" >/dev/null 2>&1

# Scrolled down, then sent to History again while it is shown: back at the top.
read -r WX WY WW WH < <(window_box)
xdotool mousemove $((WX + WW * 2 / 3)) $((WY + WH / 2))
for i in $(seq 1 15); do xdotool click 5; done
check "scrolling down moves the error out of sight" wait_for 10 no_red_at_top
check "the tray's History shows the tab again" tray_history
check "the list is back at its top" wait_for 10 red_at_top

# The error row's parts, found from its red message: the three file buttons lie left of the message.
read -r _ RL RT RR RB _ < <(red_text)
ROW_Y=$((RT + 8))
PLAY_X=$((RL - 64))
SHOW_X=$((RL - 40))
AGAIN_X=$((RL - 16))

# A click on the message copies all of it.
xdotool mousemove $(((RL + RR) / 2)) $(((RT + RB) / 2)) click 1
clipboard_is() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$1" ]; }
check "a row click puts the whole message on the clipboard" wait_for 5 clipboard_is "$ERROR_TEXT"
# Moving away from the row closes the confirmation.
xdotool mousemove $((WX + WW / 2)) $((WY + WH - 10))
sleep 0.3

# Play: the tone is heard on the speaker's monitor.
PCM="$HOME/speaker.raw"
parec --device=ordella_speaker.monitor --format=s16le --rate=16000 --channels=1 --raw >"$PCM" 2>/dev/null &
PAREC_PID=$!
sleep 0.3
xdotool mousemove "$PLAY_X" "$ROW_Y" click 1
# Anything loud since the click: the tone (peak about 26 000) against the silent speaker.
loud() {
    /usr/bin/python3 - "$PCM" <<'PY'
import array, sys
samples = array.array("h")
with open(sys.argv[1], "rb") as f:
    data = f.read()
samples.frombytes(data[: len(data) // 2 * 2])
sys.exit(0 if samples and max(map(abs, samples)) > 3000 else 1)
PY
}
check "play is heard on ordella_speaker.monitor" wait_for 10 loud
xdotool mousemove "$PLAY_X" "$ROW_Y" click 1 # stop
kill "$PAREC_PID" 2>/dev/null; wait "$PAREC_PID" 2>/dev/null; PAREC_PID=""

# Show: the file manager is asked to show the recording.
xdotool mousemove "$SHOW_X" "$ROW_Y" click 1
shown() { grep -qxF "file://$ERROR_REC" "$SHOWN" 2>/dev/null; }
check "the file manager gets ShowItems with the recording's URI" wait_for 10 shown

# Transcribe again: a new success entry on top.
BEFORE=$(sql 'SELECT count(*) FROM LogEntry')
xdotool mousemove "$AGAIN_X" "$ROW_Y" click 1
uploaded_again() { [ "$(e2e_journal_count transcribe)" -ge 1 ]; }
check "the recording was uploaded again" wait_for 20 uploaded_again
newest_is_success() {
    [ "$(sql 'SELECT level FROM LogEntry ORDER BY timestamp DESC LIMIT 1')" = 4 ] &&
        [ "$(sql 'SELECT count(*) FROM LogEntry')" -eq $((BEFORE + 1)) ] &&
        [ "$(sql 'SELECT fileURL FROM LogEntry ORDER BY timestamp DESC LIMIT 1')" = "file://$ERROR_REC" ]
}
check "transcribe again adds a success entry on top with the same recording" wait_for 20 newest_is_success

# Configure: one day, then the popup closes and the day-old entry goes with its recording.
read -r WX WY WW WH < <(window_box)
popup_box() {
    local w g
    for w in $(xdotool search --onlyvisible --class ordella 2>/dev/null); do
        xwininfo -id "$w" | grep -q "Override Redirect State: yes" || continue
        g=$(xwininfo -id "$w" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
            /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }')
        set -- $g
        [ "$3" -gt 100 ] && [ "$4" -gt 50 ] && [ "$4" -lt 200 ] && echo "$g" && return 0
    done
    return 1
}
xdotool mousemove $((WX + WW - 50)) $((WY + WH - 40)) click 1
check "Configure opens its popup" wait_for 5 popup_box
read -r PX PY PW PH < <(popup_box)
# The days popup: a second, small popup beside the first, with the field focused.
small_popups() {
    local w n=0
    for w in $(xdotool search --onlyvisible --class ordella 2>/dev/null); do
        xwininfo -id "$w" | grep -q "Override Redirect State: yes" || continue
        xwininfo -id "$w" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { exit !(w < 200 && h < 60) }' && n=$((n + 1))
    done
    [ "$n" -ge 1 ]
}
xdotool mousemove $((PX + PW / 2)) $((PY + PH / 3)) click 1 # the days button
check "the days button opens the days popup" wait_for 5 small_popups
xdotool type --delay 50 "1"
xdotool key Return
check "the retention is stored as one day" wait_for 5 grep -q '^historyRetentionDays=1$' "$XDG_CONFIG_HOME/Ordella/Ordella.conf"
test -f "$OLD_REC" && OLD_THERE=1 || OLD_THERE=0
check "the day-old recording is still there before the popup closes" test "$OLD_THERE" -eq 1
xdotool key Escape
sleep 0.3
xdotool key Escape
old_gone() { [ "$(sql "SELECT count(*) FROM LogEntry WHERE message = 'An entry from yesterday'")" = 0 ] && [ ! -e "$OLD_REC" ]; }
check "closing Configure removes the 25-hour-old entry and its file" wait_for 10 old_gone
check "the error's recording stays" test -e "$ERROR_REC"

# Wipe all: list and folder empty at once.
xdotool mousemove $((WX + WW - 50)) $((WY + WH - 40)) click 1
check "Configure opens again" wait_for 5 popup_box
read -r PX PY PW PH < <(popup_box)
xdotool mousemove $((PX + PW / 2)) $((PY + PH * 3 / 4)) click 1
wiped() { [ "$(sql 'SELECT count(*) FROM LogEntry')" = 0 ] && [ -z "$(ls -A "$RECORDINGS")" ]; }
check "Wipe all empties the history and the recordings folder" wait_for 10 wiped
xdotool key Escape
bash "$E2E/screenshot.sh" "$SHOTS/history-wiped.png" >/dev/null 2>&1
check "the wipe is logged with its save" log_has "HistoryPopoverView.wipeAll"

# About: its sidebar row, found by its text on the accessibility bus; its first link opens the web
# site through xdg-open.
about_row() { /usr/bin/python3 "$HERE/atspi_find.py" "list item" --prefix "ℹ️" "$@"; }
about_shown() { about_row --selected >/dev/null; }
click_about_row() {
    local x y
    read -r x y _ < <(about_row) || return 1
    xdotool mousemove "$x" "$y" click 1
    wait_for 5 about_shown
}
# The accessibility bus starts with the first application that asks for it: the first look may wait.
check "the sidebar lists the About row" wait_for 30 about_row
check "the sidebar's About row shows the About page" wait_for 20 click_about_row
read -r WX WY WW WH < <(window_box)
# blue_link: "x y" of the first (highest) blue row, the web site's.
blue_link() {
    local shot="$HOME/about.png" n cx cy
    bash "$E2E/screenshot.sh" "$shot" >/dev/null 2>&1 || return 1
    read -r n _ _ _ _ cx cy < <(/usr/bin/python3 "$HELPERS/colour_box.py" "$shot" "$((WX + 200))" "$WY" "$((WW - 200))" "$WH" blue)
    [ "${n:-0}" -ge 50 ] && echo "$cx $cy"
}
check "the About page shows its blue web-site row" wait_for 5 blue_link
read -r BX BY < <(blue_link)
xdotool mousemove "$BX" "$BY" click 1
opened() { grep -qF "https://ordella.app" "$OPENED" 2>/dev/null; }
check "a click on the row reaches xdg-open with the row's address" wait_for 10 opened

check "quits with status 0" e2e_stop_app 10
e2e_finish
