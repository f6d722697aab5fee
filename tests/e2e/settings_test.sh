#!/usr/bin/env bash
# The Main tab's shortcut editor and microphone picker and the Settings tab, driven from outside as a
# user would: widgets are found on screen through the accessibility bus, clicked and typed into with
# xdotool, and what was stored is read back from the store file and the settings.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_accessibility
e2e_fresh_home
HERE=$(cd "$(dirname "$0")" && pwd)
DB="$XDG_DATA_HOME/Ordella/Persistence.sqlite"
CONF="$XDG_CONFIG_HOME/Ordella/Ordella.conf"
DIALOG_ID=$(printf %s showActionsDialog | md5sum | cut -d' ' -f1)
SECOND_SOURCE_MODULE=""

cleanup() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    if [ -n "$SECOND_SOURCE_MODULE" ]; then
        pactl unload-module "$SECOND_SOURCE_MODULE" 2>/dev/null
        pactl set-default-source ordella_mic 2>/dev/null
    fi
}
trap cleanup EXIT

# wfind ROLE NAME [INDEX] [--prefix] [--desc TEXT]: "x y w h" of a widget on screen.
wfind() { /usr/bin/python3 "$HERE/atspi_find.py" "$@"; }
shown() { wfind "$@" >/dev/null; }
click_at() { xdotool mousemove "$1" "$2" click 1; }
sql() {
    /usr/bin/python3 - "$DB" "$1" <<'PY'
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
rows = c.execute(sys.argv[2]).fetchall()
c.commit()
print("\n".join("|".join("" if v is None else str(v) for v in row) for row in rows))
PY
}
rows_in_order() { sql 'select coalesce(shortcutString, "") from UserShortcut order by "order", timestamp' | tr '\n' ','; }
# The nth row's action picker (rows counted from 0 in list order).
action_picker() { wfind "combo box" --prefix "" "$1" --desc "Choose what this shortcut should do."; }
is_equal() { [ "$("${@:2}")" = "$1" ]; }

start_and_wait_for_window() {
    e2e_start_app
    wait_for 30 e2e_main_window || return 1
    xdotool windowactivate --sync "$(e2e_main_window)" >/dev/null 2>&1
    wait_for 20 shown label --prefix "Shortcuts ("
}

# --- first start makes the default set; the list is cut to four rows with gaps and duplicates ----------
check "the app starts with its main window" start_and_wait_for_window
check "the first start writes the autostart entry" test -f "$XDG_CONFIG_HOME/autostart/ordella.desktop"
e2e_stop_app
sql "delete from UserShortcut where coalesce(shortcutString, '') not in ('', '⌥', '⌥S', '⌥H')" >/dev/null
sql "update UserShortcut set \"order\" = case shortcutString when '⌥' then 5 when '⌥S' then 5 when '⌥H' then 9 else 10 end" >/dev/null
check "the store holds the four seeded rows" is_equal "⌥,⌥S,⌥H,," rows_in_order

check "the app starts again" start_and_wait_for_window
check "the headline counts the unbound row" shown label "Shortcuts (4)"

# --- the unbound row: its trash does nothing; the AI action stores the dialog item ---------------------
click "push button" --prefix "" 3 --desc "Remove this shortcut"
read -r AX AY AW AH < <(action_picker 3)
click_at "$AX" "$AY"
check "the action picker opens" wait_for 5 shown "list item" --prefix "🤖Voice to text and use AI"
xdotool key Down Down Return
ai_stored() {
    [ "$(sql "select shortcutActionRawValue, intelligenceActionCategoryRawValue, intelligenceActionItemIdString
              from UserShortcut where coalesce(shortcutString, '') = ''")" = "recordAndProcessWithAI|action|$DIALOG_ID" ]
}
check "\"🤖Voice to text and use AI\" stores the action and the dialog item" wait_for 10 ai_stored
check "the unbound row's trash deleted nothing" is_equal 4 sql "select count(*) from UserShortcut"
check "the unbound row shows the AI line" wait_for 5 shown "combo box" "⚡️Action" 1

# --- dragging the third row to the top numbers every row -----------------------------------------------
read -r HX HY _ _ < <(wfind label "☰" 2)
read -r TX TY _ TH < <(wfind label "☰" 0)
xdotool mousemove "$HX" "$HY" mousedown 1
xdotool mousemove "$HX" $((HY - 20))
xdotool mousemove "$TX" $((TY - TH / 2 - 2))
xdotool mouseup 1
orders_renumbered() {
    [ "$(sql 'select coalesce(shortcutString, ""), "order" from UserShortcut order by "order", timestamp' | tr '\n' ' ')" = \
        "⌥H|0 ⌥|1 ⌥S|2 |3 " ]
}
check "a drag of the third row to the top stores the orders 0…3" wait_for 10 orders_renumbered

# --- F8 recorded in the unbound row adds a new unbound row and works at once -----------------------------
read -r AX AY AW AH < <(action_picker 3)
click_at "$AX" "$AY"
wait_for 5 shown "list item" --prefix "📜Show History"
# From the AI action (third item) down to "Show History" (ninth).
xdotool key Down Down Down Down Down Down Return
history_stored() {
    [ "$(sql "select shortcutActionRawValue from UserShortcut where coalesce(shortcutString, '') = ''")" = showHistory ]
}
check "the action is stored" wait_for 10 history_stored
# The recorder field sits right of the action picker.
read -r AX AY AW AH < <(action_picker 3)
click_at $((AX + AW / 2 + 60)) "$AY"
check "the recorder records" wait_for 5 e2e_log_has "EventTapManager.isRecording{}"
bash "$E2E/key.sh" tap F8
xdotool key Return
f8_stored() { [ "$(sql "select count(*) from UserShortcut where shortcutString = 'F8'")" = 1 ]; }
check "F8 is stored in that row" wait_for 10 f8_stored
check "a new unbound row follows it" wait_for 10 is_equal 5 sql "select count(*) from UserShortcut"
check "the headline follows" wait_for 5 shown label "Shortcuts (5)"
check "the History tab is not shown yet" bash -c "! /usr/bin/python3 '$HERE/atspi_find.py' 'list item' --prefix '🕒' --selected >/dev/null"
bash "$E2E/key.sh" tap F8
check "F8 shows the history at once" wait_for 10 shown "list item" --prefix "🕒" --selected

# --- microphone: a second source, when picked, becomes the default source --------------------------------
SECOND_SOURCE_MODULE=$(pactl load-module module-null-source source_name=ordella_second)
xdotool windowactivate --sync "$(e2e_main_window)" >/dev/null 2>&1
click "list item" --prefix "🏠"
read -r MX MY _ _ < <(wfind "combo box" --prefix "Ordella_Microphone" 0)
# Moving onto the picker refreshes its list; the click then opens it.
xdotool mousemove "$MX" $((MY - 30)) mousemove "$MX" "$MY"
check "hovering the picker refreshes the list" wait_for 10 e2e_log_has "SelectMicrophoneView.MicroPhonePickerView()"
click_at "$MX" "$MY"
check "the picker lists the new source" wait_for 10 shown "list item" --prefix "Null Input"
xdotool key End Return
check "the picked source becomes the default source" wait_for 10 bash -c '[ "$(pactl get-default-source)" = ordella_second ]'

# --- Settings: Open at Login off removes the autostart entry ---------------------------------------------
click "list item" --prefix "⚙️"
check "the Settings tab shows" wait_for 10 shown "check box" "Open at Login"
click "check box" "Open at Login"
check "\"Open at Login\" off removes the autostart entry" wait_for 10 bash -c "[ ! -e '$XDG_CONFIG_HOME/autostart/ordella.desktop' ]"

# --- a folder nobody can write: the fallback banner for 5 s and the default folder ---------------------
click "push button" --prefix "" 0 --desc "This is the folder where all audio recordings will be saved."
check "the folder chooser opens" wait_for 10 shown "dialog" --prefix ""
xdotool type --delay 20 "/proc/self"
xdotool key Return
FALLBACK="We couldn’t write to your selected folder. Falling back to the default location."
check "the fallback banner shows" wait_for 2 shown label "$FALLBACK"
check "the default folder is stored" wait_for 5 grep -q "saveRecordingsFolder=.*Documents/Ordella/recordings" "$CONF"
check "the banner is gone after 6 s" wait_for 8 bash -c "! /usr/bin/python3 '$HERE/atspi_find.py' label '$FALLBACK' >/dev/null"

# --- a writable folder is stored and keeps no test file ------------------------------------------------
WRITABLE="$HOME/Recordings here"
mkdir -p "$WRITABLE"
click "push button" --prefix "" 0 --desc "This is the folder where all audio recordings will be saved."
check "the folder chooser opens again" wait_for 10 shown "dialog" --prefix ""
xdotool type --delay 20 "$WRITABLE"
xdotool key Return
check "the writable folder is stored" wait_for 10 grep -q "saveRecordingsFolder=.*Recordings here" "$CONF"
check "the write test leaves no file behind" bash -c "[ -z \"\$(ls -A '$WRITABLE')\" ]"

e2e_finish
