#!/usr/bin/env bash
# "Check for Update" on the About page against a feed on this machine: a check that fails (the server
# answers 500, or a feed that does not parse) tells the user it failed and why, never "No updates
# found!"; a feed that holds nothing newer says "No updates found!", so the test can see that text. A
# failed background check at launch shows nothing.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/emulator_lib.sh"
e2e_require_accessibility
e2e_fresh_home
HERE=$(cd "$(dirname "$0")" && pwd)
LOG="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
# The floating button floats over the middle of the screen; nothing here needs it.
mkdir -p "$XDG_CONFIG_HOME/Ordella"
printf '[General]\nfloatingButtonActivation=false\n' >"$XDG_CONFIG_HOME/Ordella/Ordella.conf"

# The feed's server answers every request with the file "answer": its first line is the HTTP status, the
# rest the body. Each request it answered is one line of "requests".
FEED_DIR="$HOME/feed"
mkdir -p "$FEED_DIR"
FEED_PORT=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/bin/python3 - "$FEED_PORT" "$FEED_DIR" >/dev/null 2>&1 <<'PY' &
import http.server, os, sys
folder = sys.argv[2]
class Feed(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(os.path.join(folder, "answer"), "rb") as f:
            status, _, body = f.read().partition(b"\n")
        self.send_response(int(status))
        self.send_header("Content-Type", "application/xml")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        with open(os.path.join(folder, "requests"), "a") as f:
            f.write(self.path + "\n")
    def log_message(self, *args):
        pass
http.server.HTTPServer(("127.0.0.1", int(sys.argv[1])), Feed).serve_forever()
PY
FEED_PID=$!
cleanup() {
    [ -n "$ORDELLA_PID" ] && e2e_stop_app 5 >/dev/null 2>&1
    kill "$FEED_PID" 2>/dev/null
}
trap cleanup EXIT
export ORDELLA_APPCAST_URL="http://127.0.0.1:$FEED_PORT/appcast.xml"
# The background check runs as the network stack starts, here at once instead of a minute after launch.
export ORDELLA_NETWORK_START_DELAY_MS=0

answer() { printf '%s\n%s' "$1" "$2" >"$FEED_DIR/answer"; }
requests() { [ -f "$FEED_DIR/requests" ] && wc -l <"$FEED_DIR/requests" || echo 0; }
asked_since() { [ "$(requests)" -gt "$1" ]; }
answer 500 ""
server_up() { /usr/bin/python3 -c "import http.client; c = http.client.HTTPConnection('127.0.0.1', $FEED_PORT); c.request('GET', '/'); c.getresponse()"; }
check "the feed's server answers" wait_for 10 server_up

wfind() { /usr/bin/python3 "$HERE/atspi_find.py" "$@"; }
shown() { wfind "$@" >/dev/null; }
# The texts of the labels on screen that start as a toast of the update check does, one a line.
update_toasts() {
    /usr/bin/python3 - "$HERE/helpers" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import atspi_state
a = atspi_state.app()
for n in atspi_state.nodes(a) if a is not None else []:
    try:
        name = (n.name or "").replace("\n", " ")
        if n.getRoleName() == "label" and name.startswith(("The check for updates failed", "No updates found")) \
                and atspi_state.showing(n):
            print(name)
    except Exception:
        pass
PY
}
toast_shown() { [ -n "$(update_toasts)" ]; }
toast_gone() { ! toast_shown; }

asked=$(requests)
e2e_start_app
check "the background check at launch reaches the feed" wait_for 30 asked_since "$asked"
check "the background check ends" wait_for 10 grep -aqE "updater\(\) - \((updaterCheckDidFail|updaterDidNotFindUpdate)\)" "$LOG"
check "the main window opens" wait_for 30 e2e_main_window
check "the sidebar lists the About row" wait_for 30 shown "list item" --prefix "ℹ️"
click "list item" --prefix "ℹ️"
check "the About page shows Check for Update" wait_for 10 shown "push button" "Check for Update"
# The About page came up after the background check had failed: a toast of it would be there by now.
check "the failed background check shows nothing" toast_gone

# A feed whose only release is older than this build.
declare -A BODY=(
    [empty]=""
    [garbled]="this is not a feed"
    [older]='<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
<channel><title>Ordella</title>
<item><title>Ordella 0.0.1</title><link>http://127.0.0.1/releases/0.0.1</link>
<sparkle:version>1</sparkle:version><sparkle:shortVersionString>0.0.1</sparkle:shortVersionString></item>
</channel></rss>'
)
# HTTP status, body, what the toast says (a shell pattern)
CASES=(
    "500 empty The check for updates failed: *Internal Server Error*"
    "200 garbled The check for updates failed: invalid appcast feed*"
    "200 older No updates found!*You are currently running the latest version of Ordella!"
)
said=""
# One toast, whose text matches the pattern.
# shellcheck disable=SC2053
says() { [ "$(grep -c . <<<"$said")" = 1 ] && [[ $said == $1 ]]; }
not_no_updates() { [[ $said != "No updates found!"* ]]; }
for case in "${CASES[@]}"; do
    read -r status body want <<<"$case"
    answer "$status" "${BODY[$body]}"
    asked=$(requests)
    what="a feed answering $status with the $body body"
    click "push button" "Check for Update"
    check "$what: the check reaches the feed" wait_for 10 asked_since "$asked"
    check "$what: a toast shows" wait_for 10 toast_shown
    said=$(update_toasts)
    echo "    toast: $said"
    check "$what: the toast says \"$want\"" says "$want"
    if [ "$body" != older ]; then
        check "$what: the toast does not say \"No updates found!\"" not_no_updates
    fi
    # A click on the card closes it, as the user dismisses it.
    click label "${said:0:15}" --prefix
    check "$what: a click closes the toast" wait_for 10 toast_gone
done
check "the failed checks are logged as failed" \
    test "$(grep -acF "updater() - (updaterCheckDidFail) - error: " "$LOG")" -eq 3

check "quits with status 0 on SIGTERM" e2e_stop_app 10
e2e_finish
