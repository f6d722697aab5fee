#!/usr/bin/env bash
# Dictation from the keyboard: holding right Alt over another application's window records the
# microphone into a dated Opus ".caf" file, releasing it stops the recording and sends it; the
# application has no transcription servers yet (no account has handed them out), so the request ends with an alert
# and the application goes back to idle, then quits cleanly.
set -u
. "$(dirname "$0")/lib.sh"
e2e_require_session
e2e_fresh_home

LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
RECORDINGS="$HOME/Documents/Ordella/recordings"
cleanup() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    bash "$E2E/target-window.sh" stop >/dev/null 2>&1
}
trap cleanup EXIT

logged() { grep -aqF -- "$1" "$LOG"; }
e2e_start_app
check "the application finishes launching" wait_for 20 logged "applicationDidBecomeActive() - appFinishedLaunching: true"
check "a microphone is chosen" wait_for 10 logged "selectOptimalInputDevice() - selected mic: Ordella_Microphone"
TARGET=$(bash "$E2E/target-window.sh" start) || { echo "FAIL - target window did not start"; exit 1; }
# Right Alt is a global shortcut only while another application is in front: wait until the window
# manager has made the target the active window (what Ordella follows), not for a fixed time.
target_in_front() {
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$TARGET" ] &&
        xprop -root _NET_ACTIVE_WINDOW | grep -qi "$(printf '0x%x' "$TARGET")\b"
}
bash "$E2E/target-window.sh" focus >/dev/null
check "the target window is the active window" wait_for 10 target_in_front

# Right Alt by key code: xdotool by name would press Alt_L first (see the e2e README).
xdotool keydown "${XK_ALT_R:-108}"
check "holding right Alt starts a recording" wait_for 5 logged "record() - requestID: "
check "the recording captures the microphone" wait_for 5 e2e_app_capturing
bash "$E2E/speak.sh" "hello world"
xdotool keyup "${XK_ALT_R:-108}"
check "releasing it stops the recording (its capture stream ends)" wait_for 5 e2e_app_not_capturing

recording() { find "$RECORDINGS" -type f -name 'rec_*.caf' 2>/dev/null | head -n 1; }
check "a recording appears under recordings/yyyy/MM/dd" wait_for 5 bash -c \
    "find '$RECORDINGS' -type f -regex '.*/[0-9][0-9][0-9][0-9]/[0-9][0-9]/[0-9][0-9]/rec_[^/]*\.caf' | grep -q ."
is_opus_in_caf() {
    local f info
    f=$(recording)
    [ -n "$f" ] || return 1
    info=$(ffprobe -v error -show_entries stream=codec_name,sample_rate:format=format_name -of default=nw=1 "$f")
    echo "$info" | grep -qx "codec_name=opus" && echo "$info" | grep -qx "format_name=caf"
}
check "ffprobe reports Opus in CAF" is_opus_in_caf
lasts() {
    local d
    d=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$(recording)")
    awk -v d="$d" 'BEGIN { exit !(d > 0.5) }'
}
check "the recording lasts as long as the key was held" lasts
# The speech is in the file: sox measures the decoded sound (a silent microphone gives 0.000000).
holds_speech() {
    local stats rms peak
    stats=$(ffmpeg -v error -i "$(recording)" -f wav - | sox -t wav - -n stat 2>&1)
    rms=$(awk '/^RMS +amplitude/ { print $3 }' <<<"$stats")
    peak=$(awk '/^Maximum amplitude/ { print $3 }' <<<"$stats")
    echo "    recording: RMS $rms, peak $peak"
    awk -v r="${rms:-0}" -v p="${peak:-0}" 'BEGIN { exit !(r > 0.005 && p > 0.05) }'
}
check "the recording's level shows the speech" holds_speech

check "the upload's refusal ends the request with an alert" wait_for 10 \
    logged "showAlertForError() - error.debugDescription: ODLLocalizedError.balancerError"
toast_after_error() {
    awk '/ODLLocalizedError.balancerError/ { failed = 1 } failed && /showODLToast\(\)/ { shown = 1 } END { exit !shown }' "$LOG"
}
check "the alert is shown as a toast" wait_for 5 toast_after_error
# On screen: a window of ours centred on the screen, and its red card with text in the screenshot.
read -r SCREEN_W SCREEN_H < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
toast_window_centred() {
    local w x y width height
    for w in $(xdotool search --onlyvisible --name "^Ordella v" 2>/dev/null); do
        read -r x y width height < <(xwininfo -id "$w" | awk '/Absolute upper-left X/ { x = $4 }
            /Absolute upper-left Y/ { y = $4 } /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }')
        [ $((2 * x + width - SCREEN_W)) -ge -4 ] && [ $((2 * x + width - SCREEN_W)) -le 4 ] &&
            [ $((2 * y + height - SCREEN_H)) -ge -4 ] && [ $((2 * y + height - SCREEN_H)) -le 4 ] &&
            [ "$width" -lt $((SCREEN_W / 2)) ] && return 0
    done
    return 1
}
check "the toast's window is centred on the screen" wait_for 5 toast_window_centred
toast_pixels() {
    bash "$E2E/screenshot.sh" "$HOME/dictation-toast.png" >/dev/null 2>&1 &&
        e2e_red_card_at "$HOME/dictation-toast.png" $((SCREEN_W / 2)) $((SCREEN_H / 2))
}
check "the toast's red card shows on the screen" wait_for 5 toast_pixels
back_to_idle() {
    awk '/handleRecordingCompletion\(\) - error/ { failed = 1 } failed && /caller: setupMenuWithMainMenu\(\)/ { idle = 1 }
         END { exit !idle }' "$LOG"
}
check "the application returns to idle after the request" back_to_idle

# Idle again: the shortcut starts a second request instead of being refused as busy.
bash "$E2E/target-window.sh" focus >/dev/null
check "the target window is the active window again" wait_for 10 target_in_front
xdotool keydown "${XK_ALT_R:-108}"; sleep 0.5; xdotool keyup "${XK_ALT_R:-108}"
second_request() { [ "$(grep -acF "recordingShortcutKeyDown() - requestid: " "$LOG")" -ge 2 ]; }
check "a second press starts a new request" wait_for 5 second_request
check "no press was refused as busy" bash -c "! grep -aqF 'recordingShortcutKeyDown() - app not idle' '$LOG'"
wait_for 10 bash -c "[ \$(grep -acF 'ODLLocalizedError.balancerError' '$LOG') -ge 2 ]"

stop_cleanly() { e2e_stop_app 10; }
check "quits with status 0 on SIGTERM" stop_cleanly
e2e_finish
