#!/usr/bin/env bash
# Builds (fuzz/clang) and runs the transcription-reply fuzzer.
# Usage: scripts/fuzz-transcription-reply.sh [seconds]   (default 60; 0 only builds)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec bash "$root/fuzz/fuzz.sh" transcription_reply "${1:-60}"
