#!/usr/bin/env bash
# Dictation and copy-text in the terminals that bind nothing to Control+Shift+V, against the backend
# emulator: Debian's own xterm and rxvt-unicode running `cat > file` in front get the dictated text,
# Unicode and all, and the user's clipboard and PRIMARY selection are theirs again afterwards. In an
# xterm running a shell that traps SIGINT, copy-text with nothing selected sends no interrupt and sends
# the clipboard's text; with a word selected there, that word is sent.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_session
e2e_fresh_home
. "$(dirname "$0")/dictation_lib.sh"
. "$(dirname "$0")/copy_text_lib.sh"

for tool in xterm urxvt xclip xdotool; do
    command -v "$tool" >/dev/null || e2e_skip "$tool is missing"
done

LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
TEXT="Grüße aus dem Terminal – 你好 ✓"
TERM_PIDS=()
cleanup() {
    local pid
    for pid in "${TERM_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    dictation_cleanup
}
trap cleanup EXIT

e2e_start_emulator --text "$TEXT"

# A user's desktop runs its terminals in a UTF-8 locale.
export LC_ALL=C.UTF-8

# terminal_window PROGRAM TITLE COMMAND: the terminal runs COMMAND under sh; sets WID to its window.
terminal_window() {
    local program=$1 title=$2 command=$3 wid=""
    "$program" -T "$title" -e sh -c "$command" </dev/null >"$HOME/$title.log" 2>&1 &
    TERM_PIDS+=($!)
    found() { wid=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n1) && [ -n "$wid" ]; }
    wait_for 15 found || return 1
    WID=$(xdotool search --onlyvisible --name "^$title\$" | head -n1)
}
in_front() { e2e_focus_window "$1" && [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
holds() { [ "$(cat "$1" 2>/dev/null)" = "$2" ]; }
primary_is() { [ "$(xclip -o -selection primary 2>/dev/null)" = "$1" ]; }

# The user's clipboard and PRIMARY selection, each served by a client of its own.
user_selections() {
    printf 'the user clipboard' | xclip -selection clipboard >/dev/null 2>&1
    printf 'the user selection' | xclip -selection primary >/dev/null 2>&1
    wait_for 5 bash -c '[ "$(xclip -o -selection clipboard 2>/dev/null)" = "the user clipboard" ]' &&
        wait_for 5 primary_is "the user selection"
}

e2e_start_app
check "the application finishes launching" wait_for 30 e2e_log_has "applicationDidBecomeActive() - appFinishedLaunching: true"
check "the e-mail login by code succeeds" e2e_login "terminal@example.org"

# ---- dictation into each terminal running `cat > file` ----
for program in xterm urxvt; do
    out="$HOME/$program.txt"
    : >"$out"
    check "$program: opens, its shell becomes cat" terminal_window "$program" "Ordella $program" \
        "stty -icanon -echo; exec cat >'$out'"
    check "$program: its reader runs" wait_for 10 pgrep -x cat -P "${TERM_PIDS[-1]}"
    check "$program: the clipboard and the selection are the user's" user_selections
    check "$program: the terminal is in front" wait_for 10 in_front "$WID"
    say_while_holding "Greetings from the terminal."
    check "$program: the dictated text arrives exactly" wait_for 30 holds "$out" "$TEXT"
    holds "$out" "$TEXT" || echo "    $program holds: $(od -c "$out" | head -3)"
    check "$program: the clipboard is the user's again" clipboard_is_users
    check "$program: the PRIMARY selection is the user's again" wait_for 6 primary_is "the user selection"
    kill "${TERM_PIDS[-1]}" 2>/dev/null
done
check "the terminals were pasted into with Shift+Insert" e2e_log_has "pastes the PRIMARY selection - using Shift + Insert"

# ---- copy-text in an xterm whose shell writes a file when interrupted ----
TRAPPED="$HOME/interrupted.txt"
READ="$HOME/read.txt"
rm -f "$TRAPPED" "$READ" "$HOME/trap-ready"
# Prints a word to select, then keeps every character it reads.
cat >"$HOME/trapping.sh" <<EOF
trap 'echo INT >>"$TRAPPED"' INT
stty -echo
echo Zitronenbaum
: >"$HOME/trap-ready"
while :; do IFS= read -r -n1 c && printf %s "\$c" >>"$READ"; done
EOF
check "the trapping xterm opens" terminal_window xterm "Ordella trap" "exec bash '$HOME/trapping.sh'"
check "the trapping xterm's shell is ready" wait_for 10 test -e "$HOME/trap-ready"
TRAP_WID=$WID

# Nothing selected in the terminal (another client holds PRIMARY).
check "nothing selected: the clipboard and the selection are the user's" user_selections
check "nothing selected: the xterm is in front" wait_for 10 in_front "$TRAP_WID"
sent=$(completions)
copy_text_shortcut
check "nothing selected: an AI request is made" one_more_request "$sent"
check "nothing selected: the request carries the clipboard's text" sent_is "the user clipboard"
# The answer is pasted after any keystroke the action sent, so once it is read the interrupt would be in.
check "nothing selected: the answer is pasted into the xterm" wait_for 20 holds "$READ" "THE USER CLIPBOARD"
check "nothing selected: no interrupt reached the shell" [ ! -e "$TRAPPED" ]
check "nothing selected: the clipboard is the user's again" clipboard_is_users

# A word selected in the terminal with a double click.
rm -f "$READ"
select_word() {
    xdotool mousemove --window "$TRAP_WID" 20 8 click --repeat 2 --delay 80 1 && wait_for 5 primary_is "Zitronenbaum"
}
check "selected: the word printed in the xterm is selected" select_word
check "selected: the xterm is in front" wait_for 10 in_front "$TRAP_WID"
sent=$(completions)
copy_text_shortcut
check "selected: an AI request is made" one_more_request "$sent"
check "selected: the request carries the selected word" sent_is "Zitronenbaum"
check "selected: the answer is pasted into the xterm" wait_for 20 holds "$READ" "ZITRONENBAUM"
check "selected: no interrupt reached the shell" [ ! -e "$TRAPPED" ]
check "selected: the clipboard is the user's again" clipboard_is_users

stop_cleanly() { e2e_stop_app 10; }
check "quits with status 0 on SIGTERM" stop_cleanly
e2e_finish
