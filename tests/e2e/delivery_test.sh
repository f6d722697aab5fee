#!/usr/bin/env bash
# Text delivery into other applications on a real desktop: typed and pasted text arrives exactly,
# the user's clipboard (text and image) is back afterwards, a terminal gets its own paste
# keystroke, and the PRIMARY selection of a client that is not in front is not taken for the selected text.
#
# Driven through the test hook in tests/delivery/DeliverySessionDriver.cpp (the delivery library
# with the real X11 parts, commands over standard input) until dictation reaches it end to end.
set -u
. "$(dirname "$0")/lib.sh"
e2e_require_session
e2e_fresh_home

DRIVER="${ORDELLA_BUILD_DIR:-}/tests/ordella_delivery_tests"
if [ ! -x "$DRIVER" ]; then
    e2e_skip "$DRIVER is not built"
fi
for tool in xclip xdotool stterm; do
    command -v "$tool" >/dev/null || e2e_skip "$tool is missing"
done

WORK="$HOME/delivery"
mkdir -p "$WORK"
FIFO="$WORK/commands"
OUT="$WORK/driver.out"
DRIVER_PID=""
ST_PID=""
XCLIP_PIDS=()
TEXT="Hello, wörld – 你好 ✓"

cleanup() {
    if [ -n "$DRIVER_PID" ]; then
        echo quit >&3 2>/dev/null
        exec 3>&- 2>/dev/null
        wait_for 5 bash -c "! kill -0 $DRIVER_PID" || kill "$DRIVER_PID" 2>/dev/null
    fi
    [ -n "$ST_PID" ] && kill "$ST_PID" 2>/dev/null
    for pid in "${XCLIP_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    bash "$E2E/target-window.sh" stop >/dev/null 2>&1 || true
}
trap cleanup EXIT

rm -f "$FIFO" "$OUT"
mkfifo "$FIFO"
QT_QPA_PLATFORM=xcb "$DRIVER" --gtest_also_run_disabled_tests --gtest_filter=DeliverySessionDriver.DISABLED_Serve \
    <"$FIFO" >"$OUT" 2>"$WORK/driver.err" &
DRIVER_PID=$!
exec 3>"$FIFO"
wait_for 15 grep -qx ready "$OUT" || { echo "FAIL - the driver did not start"; cat "$WORK/driver.err"; exit 1; }

send() { printf '%s\n' "$*" >&3; }
# wait_line <pattern> <n>: until at least n lines match the pattern.
wait_line() { wait_for 10 bash -c "[ \$(grep -c -- '$1' '$OUT') -ge $2 ]"; }
target_is() { bash "$E2E/target-window.sh" wait "$1" 10; }
# own <selection> <xclip input options...>: another client takes the selection and keeps serving it
# (in the foreground, so that it holds no output of ours open and ends with the test).
own() {
    local selection=$1
    shift
    xclip -quiet -selection "$selection" "$@" >/dev/null 2>&1 &
    XCLIP_PIDS+=($!)
}
clipboard_is() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$1" ]; }

bash "$E2E/target-window.sh" stop >/dev/null 2>&1
bash "$E2E/target-window.sh" start >/dev/null

# Typing, with characters off the keymap.
send "type $TEXT"
check "typed text arrives exactly" target_is "$TEXT"
check "typing reports every character typed" wait_line "^typed 19 0 " 1

# Pasting: the text arrives, and the user's clipboard text is back afterwards.
bash "$E2E/target-window.sh" clear
printf 'the user'"'"'s own text' >"$WORK/user.txt"
own clipboard -i "$WORK/user.txt"
# The copy above is seen by the driver before it pastes (as a user's copy would be, long before).
wait_for 5 bash -c "[ \"\$(xclip -selection clipboard -o)\" = \"the user's own text\" ]"
send "paste $TEXT"
check "pasted text arrives exactly" target_is "$TEXT"
check "the paste keystroke was sent" wait_line "^sent " 1
check "the clipboard is restored" wait_line "^restored 1" 1
check "the user's text is back on the clipboard" clipboard_is "the user's own text"

# An image on the clipboard comes back byte for byte.
bash "$E2E/target-window.sh" clear
/usr/bin/python3 - "$WORK/user.png" <<'PY'
import struct, sys, zlib
w, h = 4, 3
raw = b"".join(b"\x00" + b"".join(bytes([x * 60, y * 80, 200]) for x in range(w)) for y in range(h))
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY
own clipboard -t image/png -i "$WORK/user.png"
wait_for 5 bash -c "xclip -selection clipboard -t TARGETS -o | grep -qx image/png"
send "paste $TEXT"
check "pasted over an image, the text arrives" target_is "$TEXT"
check "the image clipboard is restored" wait_line "^restored 1" 2
image_back() {
    xclip -selection clipboard -t image/png -o >"$WORK/back.png" 2>/dev/null && cmp -s "$WORK/user.png" "$WORK/back.png"
}
check "the user's image is back on the clipboard, byte for byte" image_back

# A terminal pastes with Control+Shift+V (Control+V alone would put a ^V into it).
ST_FILE="$WORK/st.txt"
: >"$ST_FILE"
stterm -t "DeliveryTerminal" -e sh -c "stty -icanon -echo; exec cat >'$ST_FILE'" >/dev/null 2>&1 &
ST_PID=$!
st_active() {
    local wid
    wid=$(xdotool search --name '^DeliveryTerminal$' 2>/dev/null | head -n1)
    [ -n "$wid" ] || return 1
    xdotool windowactivate --sync "$wid" >/dev/null 2>&1
    xdotool windowfocus --sync "$wid" >/dev/null 2>&1
    [ "$(xdotool getactivewindow)" = "$wid" ] && [ "$(xdotool getwindowfocus)" = "$wid" ]
}
# The terminal reads its input raw once its shell has become cat.
check "the terminal runs its reader" wait_for 10 pgrep -x cat -P "$ST_PID"
check "the terminal window is in front" wait_for 10 st_active
st_holds() { [ "$(cat "$ST_FILE")" = "$1" ]; }
send "paste echo terminal paste"
check "the terminal received the pasted text" wait_for 10 st_holds "echo terminal paste"
st_holds "echo terminal paste" || { echo "terminal holds: $(od -c "$ST_FILE" | head -3)"; tail -n 3 "$OUT"; }
kill "$ST_PID" 2>/dev/null
ST_PID=""

# The PRIMARY selection of another client, not the application in front, is not the selected text.
printf 'selected by another client' >"$WORK/selected.txt"
own primary -i "$WORK/selected.txt"
wait_for 5 bash -c "[ \"\$(xclip -selection primary -o)\" = 'selected by another client' ]"
send "selection"
check "another client's PRIMARY selection is not read as the selected text" wait_line "^selection-none$" 1

e2e_finish
