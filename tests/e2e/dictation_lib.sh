# Helpers for the desktop tests that dictate against the backend emulator. Source after lib.sh and
# emulator_lib.sh, once e2e_fresh_home has run: the store, the recordings, the target window, the right Alt
# row and the waits on what a dictation leaves behind.

STORE="$XDG_DATA_HOME/Ordella/Persistence.sqlite"
RECORDINGS="$HOME/Documents"

# Ends what a dictation test started; the account token lives in the session's keyring, so it is cleared too.
dictation_cleanup() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    bash "$E2E/target-window.sh" stop >/dev/null 2>&1
    secret-tool clear user accountToken 2>/dev/null
    e2e_stop_emulator
}

sql() {
    python3 - "$STORE" "$1" <<'PY'
import sqlite3, sys
con = sqlite3.connect(sys.argv[1], timeout=10)
rows = con.execute(sys.argv[2]).fetchall()
con.commit()
for row in rows:
    print("|".join("" if v is None else str(v) for v in row))
PY
}
history_count() { sql "SELECT COUNT(*) FROM LogEntry"; }
newest_row() { sql "SELECT level, message, fileURL FROM LogEntry ORDER BY timestamp DESC LIMIT 1"; }
recording_count() { find "$XDG_DATA_HOME/Ordella" "$RECORDINGS" -name '*.caf' 2>/dev/null | wc -l; }
target_text() { bash "$E2E/target-window.sh" text; }
clipboard() { xclip -o -selection clipboard 2>/dev/null; }

# The right Alt row's action and mode, then a restart so the key set is read again.
set_right_alt() {
    local action=$1 hold=$2
    e2e_stop_app 10
    sql "UPDATE UserShortcut SET shortcutActionRawValue = '$action', hold = $hold WHERE modifierEventKeyCode = 61" >/dev/null
    e2e_start_app
    wait_for 30 e2e_log_has "applicationDidBecomeActive() - appFinishedLaunching: true"
    wait_for 20 e2e_login_screen_is loggedIn
    # The main window opens at every launch; a shortcut only counts while another application is in front.
    wait_for 10 e2e_main_window && e2e_close_main_window
}

prepare_target() {
    bash "$E2E/target-window.sh" clear
    bash "$E2E/target-window.sh" focus
    # xclip's child keeps the selection; it must not keep the test's output open too.
    printf 'the user clipboard' | xclip -selection clipboard >/dev/null 2>&1
    wait_for 5 bash -c '[ "$(xclip -o -selection clipboard 2>/dev/null)" = "the user clipboard" ]'
}

say_while_holding() {
    bash "$E2E/key.sh" down Alt_R
    bash "$E2E/speak.sh" "$1"
    bash "$E2E/key.sh" up Alt_R
}

text_arrives() { bash "$E2E/target-window.sh" wait "$1" "${2:-30}" >/dev/null 2>&1; }
clipboard_is_users() { wait_for 6 bash -c '[ "$(xclip -o -selection clipboard 2>/dev/null)" = "the user clipboard" ]'; }
rows_grow_to() { wait_for "${2:-20}" bash -c "[ \"\$(python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute(\"SELECT COUNT(*) FROM LogEntry\").fetchone()[0])' '$STORE')\" -ge $1 ]"; }
