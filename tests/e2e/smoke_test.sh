#!/usr/bin/env bash
# Ordella starts in the desktop session, shows its tray icon, writes its log and quits cleanly on SIGTERM;
# a log file over the size limit is rotated after the next record.
set -u
. "$(dirname "$0")/lib.sh"
e2e_require_session
e2e_fresh_home

LOGS="$XDG_DATA_HOME/Ordella/logs"
LOG="$LOGS/app_log.txt"
RECORD='^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{6} \[(DEBUG|INFO|WARNING|ERROR|CRITICAL)\]: '

e2e_start_app
check "tray icon is embedded in the system tray" wait_for 15 e2e_tray_icon_shown
# FFmpeg (and the codec, network and graphics libraries it pulls in) loads on the first media call only.
ffmpeg_not_loaded() { ! grep -q 'libavcodec\|libavformat' "/proc/$ORDELLA_PID/maps"; }
check "FFmpeg is not loaded at launch" ffmpeg_not_loaded
check "log file appears" wait_for 10 test -s "$LOG"
first_line_is_a_record() { head -n 1 "$LOG" | grep -Eq "$RECORD"; }
check "start-up is logged in the record format" first_line_is_a_record
stop_cleanly() { e2e_stop_app 10; }
check "quits with status 0 on SIGTERM" stop_cleanly
ends_with_line_feed() { [ "$(tail -c 1 "$LOG" | od -An -c | tr -d ' ')" = '\n' ]; }
check "the log ends with a complete record" ends_with_line_feed

# A file just over 5 000 000 bytes: the next record is still appended to it, then it is moved aside.
rm -f "$LOG"
head -c 5000001 /dev/zero | tr '\0' 'x' >"$LOG"
e2e_start_app
rotated() { ls "$LOGS" | grep -Eq '^app_log_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\.txt$'; }
check "an over-size log is rotated to app_log_<date>_<time>.txt" wait_for 10 rotated
rotated_file() { ls "$LOGS"/app_log_*.txt 2>/dev/null | head -n 1; }
old_file_kept_everything() {
    local f
    f=$(rotated_file)
    [ -n "$f" ] && [ "$(head -c 5000001 "$f" | tr -d 'x' | wc -c)" -eq 0 ] \
        && tail -c +5000002 "$f" | head -n 1 | grep -Eq "$RECORD"
}
check "the rotated file holds the old contents and the record that found it too large" old_file_kept_everything
check "quits with status 0 after a rotation" stop_cleanly
check "the new log file holds the later records" first_line_is_a_record
check "the new log file ends with a complete record" ends_with_line_feed
e2e_finish
