#!/usr/bin/env bash
# A settings file replaced by random bytes before launch: logged in through the Main tab, quit, the
# settings file overwritten with random bytes, launched again: still logged in (the keyring is read
# although the settings lost the mark that a token was stored), the damaged file kept aside under a
# dated name, and the notice shown once (not again at the next launch).
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_session
e2e_fresh_home
command -v secret-tool >/dev/null || e2e_skip "no secret-tool"

HERE=$(cd "$(dirname "$0")" && pwd)
# The account buttons and the notice are found through the accessibility bus.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
SETTINGS="$XDG_CONFIG_HOME/Ordella/Ordella.conf"
NOTICE="Ordella could not read its settings"
cleanup() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    secret-tool clear user accountToken 2>/dev/null
    e2e_stop_emulator
}
trap cleanup EXIT
logged_count() { grep -acF -- "$1" "$LOG"; }
keyring_has_token() { [ -n "$(secret-tool lookup user accountToken 2>/dev/null)" ]; }
wfind() { /usr/bin/python3 "$HERE/atspi_find.py" "$@"; }
launches() { logged_count "applicationDidBecomeActive() - appFinishedLaunching: true"; }

e2e_start_emulator
e2e_start_app
launched_once() { [ "$(launches)" -ge 1 ]; }
check "the application finishes launching" wait_for 30 launched_once
check "logging in through the Main tab" e2e_login "damaged@example.org"
check "the token is in the keyring" wait_for 10 keyring_has_token
e2e_stop_app 10

head -c 4096 /dev/urandom >"$SETTINGS"
cp "$SETTINGS" "$HOME/damaged.bytes"

# ---- launch on the damaged file ----
before=$(launches)
screens=$(logged_count "LoginAndRegistrationViewNew - screen: ")
e2e_start_app
launched_again() { [ "$(launches)" -gt "$before" ]; }
check "the application launches on a damaged settings file" wait_for 30 launched_again
kept_aside() {
    local f
    for f in "$SETTINGS".corrupt-*; do
        [ -f "$f" ] && cmp -s "$f" "$HOME/damaged.bytes" && return 0
    done
    return 1
}
check "the damaged file is kept aside under a dated name" kept_aside
check "the settings file is a new one" bash -c "! cmp -s '$SETTINGS' '$HOME/damaged.bytes'"
check "the notice says the settings could not be read" wait_for 15 wfind label "$NOTICE" --prefix
check "the notice is shown once" bash -c "! /usr/bin/python3 '$HERE/atspi_find.py' label '$NOTICE' 1 --prefix"
check "the main window opens" e2e_open_main_window
screen_shown() { [ "$(logged_count "LoginAndRegistrationViewNew - screen: ")" -gt "$screens" ]; }
check "the account section shows" wait_for 10 screen_shown
check "the stored login survives: logged in" wait_for 30 e2e_login_screen_is loggedIn
check "the token is still in the keyring" keyring_has_token
e2e_stop_app 10

# ---- the next launch reads its new file: no notice again ----
before=$(launches)
e2e_start_app
check "the next launch finishes" wait_for 30 launched_again
notice_shown() { wfind label "$NOTICE" --prefix; }
no_notice() { ! wait_for 5 notice_shown; }
check "the notice is not shown again" no_notice
check "the new settings remember that the keyring holds the login" grep -q "accountTokenInKeyring=true" "$SETTINGS"

stop_cleanly() { e2e_stop_app 10; }
check "quits with status 0 on SIGTERM" stop_cleanly
e2e_finish
