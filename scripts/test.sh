#!/usr/bin/env bash
# Sets up the machine, builds Quorva and runs every test.
# QUORVA_SANITIZE=1 builds and tests with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build_dir=build
sanitize=OFF
if [ "${QUORVA_SANITIZE:-0}" != "0" ]; then
    build_dir=build-asan
    sanitize=ON
fi
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B "$build_dir" -DQUORVA_SANITIZE="$sanitize" >/dev/null
cmake --build "$build_dir" -j "$jobs"
ctest --test-dir "$build_dir" -j "$jobs" --output-on-failure
