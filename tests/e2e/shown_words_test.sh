#!/usr/bin/env bash
# What the windows show speaks this desktop's language: the default shortcuts read "Right Alt", "Alt+S",
# "Alt+Shift+S", the tray menu "History - Alt+H", and no tab or menu names or describes anything with the
# other platform's key glyphs or its Dock.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_accessibility
e2e_fresh_home
HERE=$(cd "$(dirname "$0")" && pwd)

fields() { /usr/bin/python3 "$HERE/helpers/shortcut_fields.py"; }
field_shows() { fields | cut -f2 | grep -qxF -- "$1"; }
texts() { /usr/bin/python3 "$HERE/helpers/accessible_texts.py"; }
# open_tab EMOJI: a click on the sidebar item of the tab.
open_tab() {
    local at
    at=$(/usr/bin/python3 "$HERE/helpers/atspi_state.py" find "list item" "$1" --prefix) || return 1
    set -- $at
    xdotool mousemove "$1" "$2" click 1
}
# The names and descriptions seen so far, after the tab's pane had time to be built.
SEEN="$HOME/accessible_texts.txt"
: >"$SEEN"
tab_selected() { /usr/bin/python3 "$HERE/atspi_find.py" "list item" "$1" --prefix --selected >/dev/null; }
collect() { open_tab "$1" && wait_for 10 tab_selected "$1" && texts >>"$SEEN"; }
texts_holding_words() { [ -s "$SEEN" ] && grep -q "Settings" "$SEEN"; }
no_foreign_words() {
    if grep -n -- '⌘\|⌥\|⌃\|⇧\|Dock\|Cmd' "$SEEN"; then return 1; fi
    return 0
}

e2e_start_app
check "the application finishes launching" wait_for 30 e2e_log_has "applicationDidBecomeActive() - appFinishedLaunching: true"
check "the main window shows" wait_for 20 e2e_main_window
check "the Main tab shows the right Alt key as Right Alt" wait_for 20 field_shows "Right Alt"
check "and Option+S as Alt+S" field_shows "Alt+S"
check "and Option+Shift+S as Alt+Shift+S" field_shows "Alt+Shift+S"
for tab in "🏠" "⚙️" "⏺️" "📁" "🔁" "🤖" "🕒" "ℹ️"; do
    check "the tab $tab opens and its texts are read" collect "$tab"
done
check "the texts of the tabs were read" texts_holding_words

# The tray's status menu, read while it is open: its items carry their shortcuts in words.
MENU="$HOME/menu_items.txt"
read -r TX TY < <(e2e_tray_icon_position)
xdotool mousemove "$TX" "$TY" click 1
check "a click on the tray icon opens the status menu" wait_for 5 e2e_menu_popup_shown
check "the status menu's items are read" eval '/usr/bin/python3 "$HERE/helpers/menu_items.py" >"$MENU"'
check "the status menu reads History - Alt+H" grep -q -- "History - Alt+H$" "$MENU"
check "and names the taskbar, not the Dock" grep -q -- "Taskbar$" "$MENU"
cat "$MENU" >>"$SEEN"
xdotool key Escape
menu_closed() { ! e2e_menu_popup_shown; }
check "the status menu closes" wait_for 5 menu_closed
check "no name or description holds ⌘ ⌥ ⌃ ⇧, Dock or Cmd" no_foreign_words
e2e_finish
