#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang under ASan and UBSan
# and fuzzes each for a fixed time, seeded from examples/ and tests/data/.
# Usage: scripts/fuzz.sh [BUILD_DIR] [SECONDS_PER_TARGET] [extra libFuzzer args...]
# A finding stops the script with status 1; the input that caused it is
# written to BUILD_DIR/fuzz-findings/ (add it to tests/fuzz/crashes/ with
# the fix, so that every test run replays it).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-fuzz}
seconds=${2:-60}
shift 2 || shift $# || true

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DMARULA_FUZZ=ON -DMARULA_SANITIZE=ON -DBUILD_TESTING=OFF
cmake --build "$build_dir" --parallel --target fuzz_dump fuzz_draw

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
findings="$build_dir/fuzz-findings"
mkdir -p "$findings"
for target in dump draw; do
    # The corpus grows in the build directory; the seeds stay as they are.
    corpus="$build_dir/fuzz-corpus/$target"
    mkdir -p "$corpus"
    cp -n examples/*.pnml tests/data/*.pnml "$corpus"/
    echo "Fuzzing $target for $seconds s"
    "$build_dir/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
        -dict=tests/fuzz/pnml.dict -artifact_prefix="$findings/$target-" -print_final_stats=1 \
        "$@" "$corpus" tests/fuzz/crashes
done
