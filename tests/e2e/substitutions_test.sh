#!/usr/bin/env bash
# The Substitutions tab as a user meets it: a fresh store shows the two example rules and a blank row
# last; typing into the blank row adds a rule and a new blank row; the test field shows the replaced
# text, which can be copied; rules and sort order survive a restart; and a dictation afterwards brings
# the replaced text into another application's window.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_session
command -v secret-tool >/dev/null || e2e_skip "no secret-tool"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || e2e_skip "python3-pyatspi is not installed"
e2e_fresh_home

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
HERE=$(cd "$(dirname "$0")" && pwd)

LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
STORE="$XDG_DATA_HOME/Ordella/Persistence.sqlite"
SETTINGS="$XDG_CONFIG_HOME/Ordella/Ordella.conf"

cleanup() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    bash "$E2E/target-window.sh" stop >/dev/null 2>&1
    secret-tool clear user accountToken 2>/dev/null
    e2e_stop_emulator
    [ -n "${KEEP_HOME:-}" ] || rm -rf "$E2E_HOME"
}
trap cleanup EXIT
secret-tool clear user accountToken 2>/dev/null

sql() {
    python3 - "$STORE" "$1" <<'PY'
import sqlite3, sys
con = sqlite3.connect(sys.argv[1], timeout=10)
for row in con.execute(sys.argv[2]).fetchall():
    print("|".join("" if v is None else str(v) for v in row))
PY
}
# Every rule as "input|output|isBlankNew", in the store's order.
rules() { sql "SELECT input, output, isBlankNew FROM Substitution ORDER BY pk"; }
rules_are() { [ "$(rules | sort)" = "$(printf '%s\n' "$@" | sort)" ]; }
count_of() { grep -acF -- "$1" "$LOG"; }
setting() { sed -n "s/^$1=//p" "$SETTINGS" 2>/dev/null; }
# wfind ROLE NAME [INDEX] [--prefix] [--desc TEXT]: "x y w h" of a widget on screen.
wfind() { /usr/bin/python3 "$HERE/atspi_find.py" "$@"; }
shown() { wfind "$@" >/dev/null; }

# Opens the main window and the Substitutions tab through its sidebar row; the tab sorts on showing.
open_substitutions() {
    e2e_open_main_window || return 1
    W=$(e2e_main_window)
    local sorted
    sorted=$(count_of "sort() - sorting ")
    wait_for 20 shown "list item" --prefix "🔁" || return 1
    click "list item" --prefix "🔁" || return 1
    wait_for 10 shown "list item" --prefix "🔁" --selected || return 1
    wait_for 10 bash -c "[ \$(grep -acF 'sort() - sorting ' '$LOG') -gt $sorted ]"
}

e2e_start_emulator
e2e_start_app
check "the application finishes launching" wait_for 30 e2e_log_has "appFinishedLaunching: true"
check "logs in through the Main tab" e2e_login "rules@example.com"

# ---- a fresh store: two example rules and the blank row ----
check "the Substitutions tab opens" open_substitutions
check "the store holds the example rules and one blank row" wait_for 5 rules_are \
    "...||0" "Some text wrong detected|Needed text|0" "||1"

# ---- typing into the blank row adds a rule and a new blank row ----
# A click opens a cell's editor; the table's cells come row by row, three to a row (input, output, trash).
edit_cell() {
    local column=0
    [ "$2" = output ] && column=1
    click "table cell" --prefix "" $(($1 * 3 + column)) && xdotool type --delay 50 "$3"
}
edit_cell 2 input "emulator"
check "typing into the blank row stores it and adds a new blank row" wait_for 10 rules_are \
    "...||0" "Some text wrong detected|Needed text|0" "emulator||0" "||1"
edit_cell 2 output "peer"
check "the rule's replacement is stored as typed" wait_for 10 rules_are \
    "...||0" "Some text wrong detected|Needed text|0" "emulator|peer|0" "||1"

# ---- the test field ----
click text --prefix "" --desc "Input some text to test substitutions"
xdotool type --delay 50 "Some text wrong detected"
click text --prefix "" --desc "Text after substitutions was applied"
xdotool key ctrl+a ctrl+c
clipboard_is() { [ "$(timeout 5 xclip -o -selection clipboard 2>/dev/null)" = "$1" ]; }
# The rule's input is matched without regard to case and the replacement takes the shape of what it
# matched: a mixed-case match gives the replacement in lower case.
check "the copied result is the replaced text" wait_for 5 clipboard_is "needed text"

# ---- sort order: the Search header taps to descending ----
# After edits the first tap only sorts again in the current order; the next one turns it.
sort_order_is() { [ "$(setting subSortOrder)" = "$1" ]; }
tap_search() {
    local sorted
    sorted=$(count_of "sort() - sorting ")
    click "push button" --prefix "Search"
    wait_for 5 bash -c "[ \$(grep -acF 'sort() - sorting ' '$LOG') -gt $sorted ]"
}
check "a tap on Search after edits sorts again" tap_search
check "the next tap on Search sorts descending" tap_search
check "the order is stored as descending" wait_for 5 sort_order_is descend

# ---- a restart keeps rules and sort ----
e2e_stop_app 10 >/dev/null
e2e_start_app
check "the application starts again" wait_for 30 bash -c "[ \$(grep -acF 'appFinishedLaunching: true' '$LOG') -ge 2 ]"
check "the rules survive the restart" rules_are \
    "...||0" "Some text wrong detected|Needed text|0" "emulator|peer|0" "||1"
check "the sort survives the restart" sort_order_is descend
check "the Substitutions tab opens again" open_substitutions
check "the tab keeps one blank row" rules_are \
    "...||0" "Some text wrong detected|Needed text|0" "emulator|peer|0" "||1"
e2e_key_to_window "$W" Escape
wait_for 10 e2e_main_window_gone

# ---- a dictation applies the rule ----
bash "$E2E/target-window.sh" start >/dev/null
bash "$E2E/target-window.sh" clear
bash "$E2E/target-window.sh" focus
bash "$E2E/key.sh" down Alt_R
bash "$E2E/speak.sh" "Hello from the emulator."
bash "$E2E/key.sh" up Alt_R
check "the dictated text arrives with the rule applied" \
    bash "$E2E/target-window.sh" wait "hello from the peer" 30

e2e_finish
