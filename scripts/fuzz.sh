#!/usr/bin/env bash
# Builds the model-language fuzz targets as libFuzzer binaries (clang, in build-fuzz) and runs
# each for a while, starting from its seed corpus under tests/fuzz/corpus.
#
# Usage: scripts/fuzz.sh [seconds per target, default 60] [target...]
# Targets: text_model xml_model expression query (default: all of them).
# New inputs that grow coverage go to build-fuzz/corpus/<target>/, crashing inputs to
# build-fuzz/crashes/<target>/. Extra libFuzzer options can be given in QUORVA_FUZZ_OPTIONS,
# for example QUORVA_FUZZ_OPTIONS="-fork=4 -ignore_crashes=1".
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(text_model xml_model expression query)
fi

declare -A max_len=([text_model]=8192 [xml_model]=16384 [expression]=2048 [query]=4096)
declare -A dictionary=([text_model]=model [xml_model]=xml_model [expression]=model [query]=model)
for target in "${targets[@]}"; do
    if [ -z "${max_len[$target]:-}" ]; then
        echo "fuzz: unknown target $target (known: ${!max_len[*]})" >&2
        exit 2
    fi
done

if ! command -v clang++ >/dev/null; then
    echo "fuzz: clang++ is needed for libFuzzer (apt-get install clang)" >&2
    exit 2
fi

build_dir=build-fuzz
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build_dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQUORVA_FUZZ=ON -DQUORVA_SANITIZE=ON -DQUORVA_BUILD_BENCHMARKS=OFF \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$build_dir" -j "$jobs" --target "${targets[@]/#/fuzz_}"

failed=()
for target in "${targets[@]}"; do
    corpus="$build_dir/corpus/$target"
    crashes="$build_dir/crashes/$target"
    mkdir -p "$corpus" "$crashes"
    echo "fuzz: running $target for ${seconds}s"
    # shellcheck disable=SC2086 # the extra options are meant to split into words
    if ! "$build_dir/tests/fuzz/fuzz_$target" "$corpus" "tests/fuzz/corpus/$target" \
        -dict="tests/fuzz/${dictionary[$target]}.dict" -max_len="${max_len[$target]}" \
        -max_total_time="$seconds" -timeout=10 -artifact_prefix="$crashes/" \
        -print_final_stats=1 ${QUORVA_FUZZ_OPTIONS:-}; then
        failed+=("$target")
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzz: crashes in ${failed[*]}; inputs in $build_dir/crashes/" >&2
    exit 1
fi
echo "fuzz: no crashes"
