#!/usr/bin/env bash
# Ordella starts in the desktop session, shows its tray icon, writes its log and quits cleanly on SIGTERM.
set -u
. "$(dirname "$0")/lib.sh"
e2e_require_session
e2e_fresh_home

e2e_start_app
check "tray icon is embedded in the system tray" wait_for 15 e2e_tray_icon_shown
check "log file appears" wait_for 10 test -s "$XDG_DATA_HOME/Ordella/logs/app_log.txt"
stop_cleanly() { e2e_stop_app 10; }
check "quits with status 0 on SIGTERM" stop_cleanly
e2e_finish
