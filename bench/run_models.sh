#!/usr/bin/env bash
# Runs quorva-check over the scalable model families (Fischer, CSMA/CD, FDDI, train-gate) with
# the options a client gets by default, one line per model.
#
# Usage: bench/run_models.sh [path of quorva-check, default build/bench/quorva-check]
# Options used: breadth-first order, automatic extrapolation, no trace, and the representation
# of the default option record (1, the compact store) unless QUORVA_REPRESENTATION says
# otherwise; quorva-check itself would choose 0 (plain zones). Models are read from
# ../shared/models/generated (or QUORVA_MODELS), each with the query in its .q file; the last
# row checks the leads-to property P1.req --> P1.wait of Fischer 7 instead.
set -euo pipefail
cd "$(dirname "$0")/.."

check=${1:-build/bench/quorva-check}
models=${QUORVA_MODELS:-../shared/models/generated}
representation=${QUORVA_REPRESENTATION:-1}

if [ ! -x "$check" ]; then
    echo "no executable $check (build the target quorva-check first)" >&2
    exit 1
fi

echo "# $check: order 0, extrapolation 0, trace 0, representation $representation"
# One line for a model with its .q file, or with the query given as a third argument.
run() {
    local name=$1 label=${2:-$1}
    local model="$models/$name.xml" query=${3:-$models/$name.q}
    if [ ! -f "$model" ] || { [ $# -lt 3 ] && [ ! -f "$query" ]; }; then
        printf '%-14s missing\n' "$label"
        return
    fi
    local line
    line=$("$check" "$model" "$query" --order 0 --extrapolation 0 --trace 0 \
        --representation "$representation" 2>&1 | tail -n 1) || true
    printf '%-14s %s\n' "$label" "$line"
}

for n in 6 7 8 9 10; do run "fischer_$n"; done
for n in 8 9 10 11 12; do run "csmacd_$n"; done
for n in 8 9 10 11 12; do run "fddi_$n"; done
for n in 3 4 5; do run "train_gate_$n"; done
run fischer_7 fischer_7_lt 'P1.req --> P1.wait'
