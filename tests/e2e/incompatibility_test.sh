#!/usr/bin/env bash
# A keyboard-layout switcher that fights over right Alt (xneur) is running when Ordella starts, with the
# default shortcuts (right Alt alone among them): the warning card shows, once for the launch.
set -u
. "$(dirname "$0")/lib.sh"
e2e_require_accessibility
e2e_fresh_home

LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
# A stand-in named xneur: the process name is the executable's file name.
mkdir -p "$HOME/bin"
cp "$(command -v sleep)" "$HOME/bin/xneur"
"$HOME/bin/xneur" 600 &
DUMMY_PID=$!
cleanup() { kill "$DUMMY_PID" 2>/dev/null; wait "$DUMMY_PID" 2>/dev/null; }
trap cleanup EXIT
check "the stand-in runs as xneur" wait_for 5 grep -qx xneur /proc/"$DUMMY_PID"/comm

# The warning card is a toast titled with the application's name and version.
card_windows() { xdotool search --onlyvisible --name '^Ordella v' 2>/dev/null | wc -l; }
e2e_start_app
check "the log names the collision" \
    wait_for 20 grep -aqF "checkForIncompatibilities() - hit: xneur is using hotkey 61 too!" "$LOG"
# The card's own text on screen, read over the accessibility bus (the main window has the same title).
card_text_shown() {
    /usr/bin/python3 "$(dirname "$0")/atspi_find.py" label "Warning: possible collision between used hotkey 'Right Alt'" --prefix >/dev/null
}
check "the warning card shows" wait_for 10 card_text_shown
check "the warning was raised once for this launch" \
    test "$(grep -acF "checkForIncompatibilities() - hit: xneur is using hotkey 61 too!" "$LOG")" = 1
echo "     (card windows: $(card_windows))"
e2e_finish
