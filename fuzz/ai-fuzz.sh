#!/usr/bin/env bash
# Builds (fuzz/clang) and runs the libFuzzer target of the AI list-file decoder and reply judging.
# Usage: bash fuzz/ai-fuzz.sh [seconds]   (default 60)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec bash "$root/fuzz/fuzz.sh" ai_reply "${1:-60}"
