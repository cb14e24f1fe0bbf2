#!/usr/bin/env bash
# Sets up the machine, builds Quorva and starts the server on standard input and output.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh >&2
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build >/dev/null
cmake --build build -j "$jobs" >&2

if [ -x build/server/quorva-server ]; then
    exec build/server/quorva-server "$@"
fi
echo "Built every library and test; the server front end is not part of this build yet." >&2
