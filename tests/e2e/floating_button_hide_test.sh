#!/usr/bin/env bash
# A timed hide of the floating button gives way to the user's later choice: "Hide for 15 min" from the
# button's menu, then the button turned on in its pane and hidden for good from its menu. After a quit
# and the fifteen minutes, the next launch shows no button and the setting stays off.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_accessibility
e2e_fresh_home
HERE=$(cd "$(dirname "$0")" && pwd)
CONF="$XDG_CONFIG_HOME/Ordella/Ordella.conf"
LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
trap '[ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1' EXIT

wfind() { /usr/bin/python3 "$HERE/atspi_find.py" "$@"; }
shown() { wfind "$@" >/dev/null; }
button_window() { xdotool search --onlyvisible --name '^Ordella overlay$' 2>/dev/null | head -n1; }
button_shown() { [ -n "$(button_window)" ]; }
button_gone() { ! button_shown; }
stored() { grep -qx "$1" "$CONF" 2>/dev/null; }
no_reshow_time() { ! grep -q '^floatingButtonReshowTime=' "$CONF"; }
# Seconds from now to the stored time the button is to come back.
reshow_in() {
    /usr/bin/python3 - "$CONF" <<'PY'
import datetime, re, sys
match = re.search(r"^floatingButtonReshowTime=(\S+)$", open(sys.argv[1]).read(), re.M)
due = datetime.datetime.fromisoformat(match.group(1).replace("Z", "+00:00"))
print(int((due - datetime.datetime.now(datetime.timezone.utc)).total_seconds()))
PY
}
reshow_within() { local in; in=$(reshow_in) && [ "$in" -gt "$1" ] && [ "$in" -le "$2" ]; }

menu_gone() { ! e2e_menu_popup_shown; }
# menu_keys KEY...: a right click on the button opens its menu, then the keys walk it (its menus are not
# on the accessibility bus). The first entry is the "Hide" submenu: Hide Air Button, for 2 min, for 15 min.
menu_keys() {
    local window x y
    window=$(button_window)
    [ -n "$window" ] || return 1
    read -r x y < <(xdotool getwindowgeometry --shell "$window" | awk -F= '/^X=/ { x = $2 } /^Y=/ { y = $2 }
        END { print x + 24, y + 24 }')
    wait_for 5 menu_gone || return 1
    xdotool mousemove "$x" "$y" click 3
    wait_for 10 e2e_menu_popup_shown || return 1
    xdotool key "$@"
}

e2e_start_app
check "the main window opens" wait_for 30 e2e_main_window
check "the floating button shows" wait_for 15 button_shown

check "a right click opens the button's menu; Hide, for 15 min" menu_keys Down Right Down Down Return
check "Hide Air Button for 15 min hides the button" wait_for 10 button_gone
check "the button is stored as off" wait_for 5 stored floatingButtonActivation=false
check "the button is to come back in fifteen minutes" reshow_within 800 900

# The user turns the button on in its pane, then hides it for good from its menu.
check "the sidebar lists the floating button tab" wait_for 30 shown "list item" --prefix "⏺️"
click "list item" --prefix "⏺️"
check "the pane's switch shows" wait_for 10 shown "check box" "Show Air Button"
click "check box" "Show Air Button"
check "the switch brings the button back" wait_for 10 button_shown
check "the button is stored as on" wait_for 5 stored floatingButtonActivation=true
check "its menu again; Hide, Hide Air Button" menu_keys Down Right Return
check "Hide Air Button hides it" wait_for 10 button_gone
check "the button is stored as off again" wait_for 5 stored floatingButtonActivation=false
check "no time to bring it back is stored" no_reshow_time
check "quits with status 0 on SIGTERM" e2e_stop_app 10

# The fifteen minutes run out before the next launch. The clock stays as it is: a time to bring the
# button back, if one was left stored, is moved sixteen minutes earlier instead.
/usr/bin/python3 - "$CONF" <<'PY'
import datetime, re, sys
path = sys.argv[1]
def earlier(match):
    due = datetime.datetime.fromisoformat(match.group(1).replace("Z", "+00:00")) - datetime.timedelta(minutes=16)
    return "floatingButtonReshowTime=" + due.strftime("%Y-%m-%dT%H:%M:%S.000Z")
text = re.sub(r"^floatingButtonReshowTime=(\S+)$", earlier, open(path).read(), flags=re.M)
open(path, "w").write(text)
PY

e2e_start_app
launched_twice() { [ "$(grep -acF 'appFinishedLaunching: true' "$LOG")" -ge 2 ]; }
check "the application launches again" wait_for 30 launched_twice
# A second launch asks this one to bring its window forward: once it has, it has handled everything
# queued at its start, a button it was to show included.
timeout 10 "$ORDELLA_BIN" >/dev/null 2>&1
check "the running application takes the second launch's request" \
    wait_for 15 grep -aqF "applicationShouldHandleReopen()" "$LOG"
check "after the restart the button stays hidden" button_gone
check "after the restart the button is stored as off" stored floatingButtonActivation=false

check "quits with status 0 on SIGTERM again" e2e_stop_app 10
e2e_finish
