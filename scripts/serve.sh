#!/usr/bin/env bash
# Sets up the machine, builds quorva-server when needed and starts it on standard input and output.
# Everything but the server's own replies goes to standard error, so a client can start this script.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh >&2
jobs=${QUORVA_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build >&2
cmake --build build -j "$jobs" --target quorva-server >&2
exec build/server/quorva-server "$@"
