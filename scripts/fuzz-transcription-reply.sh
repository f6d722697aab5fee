#!/usr/bin/env bash
# Builds the transcription-reply fuzzer with clang's libFuzzer and runs it.
# Usage: scripts/fuzz-transcription-reply.sh [seconds]   (default 60; 0 only builds)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds="${1:-60}"
out="${ORDELLA_BUILD_DIR:-$root/build}/fuzz"
mkdir -p "$out/corpus"
command -v clang++ >/dev/null || { echo "clang++ not found: the fuzzer needs clang" >&2; exit 77; }
qt_cflags=$(pkg-config --cflags Qt6Core Qt6Gui)
qt_libs=$(pkg-config --libs Qt6Core Qt6Gui)
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC $qt_cflags -I"$root/src" \
    "$root/fuzz/TranscriptionReplyFuzz.cpp" \
    "$root/src/transcription/TranscriptionReply.cpp" "$root/src/transcription/UploadError.cpp" \
    "$root/src/core/ODLStringError.cpp" "$root/src/core/ODLLocalizedError.cpp" \
    $qt_libs -o "$out/transcription_reply_fuzzer"
# Seeds: the reply shapes the servers send.
printf '\x01{"text":"hi","language":"en"}\n{"completion":"HI"}\n' >"$out/corpus/stream"
printf '\x00{"error":"Unauthorized","message":"no"}' >"$out/corpus/single-error"
printf '\x01{"error":"NoOnlineFarms","stop":false}\n' >"$out/corpus/stream-error"
printf '\x30{"text":"cut' >"$out/corpus/malformed"
[ "$seconds" = 0 ] && exit 0
exec "$out/transcription_reply_fuzzer" -max_total_time="$seconds" -max_len=4096 "$out/corpus"
