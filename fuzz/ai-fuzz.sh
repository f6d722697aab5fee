#!/usr/bin/env bash
# Builds and runs the libFuzzer target of the AI list-file decoder and reply judging (clang only).
# Usage: bash fuzz/ai-fuzz.sh [seconds]   (default 60)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds="${1:-60}"
out="${ORDELLA_FUZZ_DIR:-$root/build/fuzz}"
mkdir -p "$out/corpus"
src="$root/src/ai"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC \
    -I"$root/src" $(pkg-config --cflags Qt6Core) \
    "$root/fuzz/AIReplyAndListFuzzer.cpp" "$src/ReplyJudgement.cpp" "$src/CompletionResponse.cpp" \
    "$src/AIServerItem.cpp" "$src/AIModelItem.cpp" "$src/JsonMembers.cpp" \
    $(pkg-config --libs Qt6Core) -o "$out/ai_reply_fuzzer"
# A few valid shapes to start from.
printf '[{"name":"A","model":"m","languages":["en"],"features":null}]' > "$out/corpus/models.json"
printf '[{"uuid":"u","name":"n","models":["m"],"url":"https://x"}]' > "$out/corpus/servers.json"
printf '\x00\xc8{"completion":"x"}' > "$out/corpus/ok.bin"
printf '\x01\xf4{"stop":true,"error":"E","message":"M"}' > "$out/corpus/stop.bin"
"$out/ai_reply_fuzzer" -max_total_time="$seconds" -print_final_stats=1 "$out/corpus"
