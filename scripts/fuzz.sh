#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang under ASan and UBSan
# and fuzzes each, seeded from examples/ and tests/data/.
# Usage: scripts/fuzz.sh [BUILD_DIR] [BUDGET] [extra libFuzzer args...]
#   BUDGET is either a number of seconds per target (the default, 60): fresh
#   random seeds, and a corpus that grows in BUILD_DIR/fuzz-corpus from one
#   run to the next, for fuzzing by hand;
#   or runs=N: N inputs per target from a fixed seed and a fresh corpus, so
#   that the same code always gets the same verdict (what CI runs).
# A finding stops the script with status 1; the input that caused it is
# written to BUILD_DIR/fuzz-findings/ (add it to tests/fuzz/crashes/ with
# the fix, so that every test run replays it).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-fuzz}
budget=${2:-60}
shift 2 || shift $# || true

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DMARULA_FUZZ=ON -DMARULA_SANITIZE=ON -DBUILD_TESTING=OFF
cmake --build "$build_dir" --parallel --target fuzz_dump fuzz_draw

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
findings="$build_dir/fuzz-findings"
mkdir -p "$findings"
launch=()
if [[ $budget == runs=* ]]; then
    # Everything that could make two runs of the same code differ is fixed:
    # Qt's hash seed, the addresses (hashes of pointers follow them) and
    # libFuzzer's timed rereading of its corpus.
    export QT_HASH_SEED=0
    if setarch "$(uname -m)" -R true 2>/dev/null; then
        launch=(setarch "$(uname -m)" -R)
    fi
fi
for target in dump draw; do
    if [[ $budget == runs=* ]]; then
        # A corpus of its own for each run: one left by an earlier run would
        # change the inputs tried.
        corpus="$build_dir/fuzz-corpus-fixed/$target"
        rm -rf "$corpus"
        limit=(-runs="${budget#runs=}" -seed=1 -reload=0)
        echo "Fuzzing $target for ${budget#runs=} runs from seed 1"
    else
        # The corpus grows in the build directory; the seeds stay as they are.
        corpus="$build_dir/fuzz-corpus/$target"
        limit=(-max_total_time="$budget")
        echo "Fuzzing $target for $budget s"
    fi
    mkdir -p "$corpus"
    cp -n examples/*.pnml tests/data/*.pnml "$corpus"/
    "${launch[@]}" "$build_dir/tests/fuzz/fuzz_$target" "${limit[@]}" -timeout=20 -rss_limit_mb=2560 \
        -dict=tests/fuzz/pnml.dict -artifact_prefix="$findings/$target-" -print_final_stats=1 \
        "$@" "$corpus" tests/fuzz/crashes
done
