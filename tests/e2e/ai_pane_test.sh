#!/usr/bin/env bash
# The AI tab as a user meets it, logged in against the backend emulator: without a shortcut that runs voice
# to text with an AI action a red notice stands over the presets; choosing that action for a Main-tab row
# removes it at once; the blank preset holds the emulator's first model; an order made by dragging a
# preset's handle is stored and survives a restart.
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
SHOT="$E2E_HOME/screen.png"
NOTICE="The AI hotkey is not set"

cleanup() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    secret-tool clear user accountToken 2>/dev/null
    e2e_stop_emulator
    [ -n "${KEEP_HOME:-}" ] || rm -rf "$E2E_HOME"
}
trap cleanup EXIT
secret-tool clear user accountToken 2>/dev/null

sql() {
    /usr/bin/python3 - "$STORE" "$1" <<'PY'
import sqlite3, sys
con = sqlite3.connect(sys.argv[1], timeout=10)
rows = con.execute(sys.argv[2]).fetchall()
con.commit()
for row in rows:
    print("|".join("" if v is None else str(v) for v in row))
PY
}
is_equal() { [ "$("${@:2}")" = "$1" ]; }
# wfind ROLE NAME [INDEX] [--prefix] [--desc TEXT]: "x y w h" of a widget on screen.
wfind() { /usr/bin/python3 "$HERE/atspi_find.py" "$@"; }
shown() { wfind "$@" >/dev/null; }
not_shown() { ! shown "$@"; }
# open_tab EMOJI: the main window with the sidebar tab whose title starts with EMOJI.
open_tab() {
    e2e_main_window >/dev/null || e2e_open_main_window || return 1
    wait_for 20 shown "list item" --prefix "$1" || return 1
    click "list item" --prefix "$1" || return 1
    wait_for 10 shown "list item" --prefix "$1" --selected
}
restart_app() {
    local started=$(($(grep -acF 'appFinishedLaunching: true' "$LOG") + 1))
    e2e_stop_app 10 >/dev/null
    e2e_start_app
    wait_for 30 bash -c "[ \$(grep -acF 'appFinishedLaunching: true' '$LOG') -ge $started ]"
}
# The notice's text drawn in red: a fair share of its pixels are red.
notice_is_red() {
    local x y w h stats red
    read -r x y w h < <(wfind label --prefix "$NOTICE") || return 1
    bash "$E2E/screenshot.sh" "$SHOT" >/dev/null 2>&1 || return 1
    stats=$(e2e_pixels "$SHOT" $((x - w / 2)) $((y - h / 2)) "$w" "$h")
    red=${stats#red=}; red=${red%% *}
    echo "    notice: $stats"
    awk -v r="$red" 'BEGIN { exit !(r > 0.03) }'
}
presets() { sql 'select coalesce(title, ""), "order" from IntelligencePreset order by "order", pk' | tr '\n' ' '; }

e2e_start_emulator
e2e_start_app
check "the application finishes launching" wait_for 30 e2e_log_has "appFinishedLaunching: true"
check "logs in through the Main tab" e2e_login "presets@example.com"

# ---- no shortcut runs voice to text with an AI action ----
e2e_stop_app 10 >/dev/null
sql "update UserShortcut set shortcutActionRawValue = 'recordAndTranscribe'
     where shortcutActionRawValue = 'recordAndProcessWithAI'" >/dev/null
check "the store holds no AI shortcut" is_equal 0 sql \
    "select count(*) from UserShortcut where shortcutActionRawValue = 'recordAndProcessWithAI'"
e2e_start_app
check "the application starts again" wait_for 30 bash -c "[ \$(grep -acF 'appFinishedLaunching: true' '$LOG') -ge 2 ]"
check "the AI tab opens" open_tab "🤖"
check "the notice is shown" wait_for 10 shown label --prefix "$NOTICE"
check "the notice is drawn in red" notice_is_red
check "the blank preset holds the emulator's first model" wait_for 10 is_equal "emulator-standard" sql \
    "select group_concat(model) from IntelligencePreset where coalesce(title, '') = '' and coalesce(prompt, '') = ''"

# ---- a Main-tab row switched to the AI action lifts the notice at once ----
check "the Main tab opens" open_tab "🏠"
check "the first row's action picker opens" click "combo box" --prefix "" 0 --desc "Choose what this shortcut should do."
check "the picker offers the AI action" wait_for 5 shown "list item" --prefix "🤖Voice to text and use AI"
click "list item" --prefix "🤖Voice to text and use AI"
check "the row's action is stored" wait_for 10 is_equal 1 sql \
    "select count(*) from UserShortcut where shortcutActionRawValue = 'recordAndProcessWithAI'"
check "the AI tab opens again" open_tab "🤖"
check "the notice is gone" wait_for 5 not_shown label --prefix "$NOTICE"

# ---- a drag order survives a restart ----
e2e_stop_app 10 >/dev/null
ORDELLA_PID=""
sql "update IntelligencePreset set \"order\" = 3" >/dev/null
for preset in "Alpha|0" "Beta|1" "Gamma|2"; do
    sql "insert into IntelligencePreset (uuid, \"order\", title, model, prompt)
         values ('$(cat /proc/sys/kernel/random/uuid | tr a-z A-Z)', ${preset#*|}, '${preset%|*}',
                 'emulator-standard', 'Say it as ${preset%|*}.')" >/dev/null
done
check "the store holds three presets and the blank one" is_equal "Alpha|0 Beta|1 Gamma|2 |3 " presets
check "the application starts with the presets" restart_app
check "the AI tab shows them" open_tab "🤖"
check "the title counts the complete presets" wait_for 10 shown label "Custom (3)"
read -r HX HY _ _ < <(wfind label "☰" 2)
read -r TX TY _ TH < <(wfind label "☰" 0)
xdotool mousemove "$HX" "$HY" mousedown 1
xdotool mousemove "$HX" $((HY - 20))
xdotool mousemove "$TX" $((TY - TH / 2 - 2))
xdotool mouseup 1
check "dragging the third preset to the top stores the orders 0…3" wait_for 10 is_equal \
    "Gamma|0 Alpha|1 Beta|2 |3 " presets
check "the application starts once more" restart_app
check "the AI tab opens after the restart" open_tab "🤖"
check "the title still counts three" wait_for 10 shown label "Custom (3)"
check "the dragged order survives the restart" is_equal "Gamma|0 Alpha|1 Beta|2 |3 " presets

e2e_finish
