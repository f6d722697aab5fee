# Helpers for the desktop tests of the copy-text shortcut (Alt+Shift+S) against the backend emulator.
# Source after emulator_lib.sh; needs LOG (the application's log).

# The shortcut held down until the application took it, then let go: a keystroke posted while it is
# down would go to the shortcut's own grab.
copy_text_shortcut() {
    local started
    started=$(grep -acF ".copyTextAndAskAI{} - clipboardText" "$LOG")
    xdotool keydown alt+shift+s
    wait_for 10 bash -c "[ \$(grep -acF '.copyTextAndAskAI{} - clipboardText' '$LOG') -gt $started ]"
    xdotool keyup s keyup shift keyup alt
}

completions() { e2e_journal_count completions; }
# The text of the newest AI request.
sent_text() {
    python3 - "$EMU_DIR/journal.jsonl" <<'PY'
import json, sys
rows = [e for e in map(json.loads, open(sys.argv[1])) if e.get("endpoint") == "completions"]
print(((rows[-1].get("json") or {}).get("text") or "").strip() if rows else "")
PY
}
more_requests_than() { [ "$(completions)" -gt "$1" ]; }
one_more_request() { wait_for 20 more_requests_than "$1"; }
sent_is() {
    local got
    got=$(sent_text)
    [ "$got" = "$1" ] && return 0
    echo "    the AI request carried: '$got'"
    return 1
}
