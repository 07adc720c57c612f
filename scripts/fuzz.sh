#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer in build-fuzz/ (the core
# library instrumented for coverage, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each target for a bounded time.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS per target: the argument, else BRENKA_FUZZ_SECONDS, else 20.
# The seed corpus is fuzz/corpus/<target>; new inputs collect in
# build-fuzz/corpus/<target>. A crash or a broken invariant leaves its input
# in build-fuzz/findings/<target>/ and makes the script fail: copy that file
# into fuzz/regressions/<target>/ once it is mended, so that every build
# replays it (the <target>_replay tests).
set -euo pipefail
here=$(dirname "$0")
. "$here/common.sh"

seconds=${1:-${BRENKA_FUZZ_SECONDS:-20}}
[ $# -gt 0 ] && shift
targets=(location_fuzz parse_str_fuzz table_info_fuzz trigger_code_fuzz)
[ $# -gt 0 ] && targets=("$@")
build=${BRENKA_FUZZ_BUILD:-$BRENKA_ROOT/build-fuzz}

if ! command -v clang++ >/dev/null; then
    echo "clang++ is missing: run scripts/install-deps.sh (packages clang, libclang-rt-dev)." >&2
    exit 1
fi

CC=clang CXX=clang++ cmake -S "$BRENKA_ROOT" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRENKA_BUILD_FUZZ=ON -DBRENKA_BUILD_TESTS=OFF -DBRENKA_BUILD_GUI=OFF -DBRENKA_BUILD_BENCH=OFF \
    -DBRENKA_SANITIZE=address,undefined \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link -fno-sanitize-recover=undefined" >/dev/null
cmake --build "$build" -j 2 --target "${targets[@]}"

failed=()
for target in "${targets[@]}"; do
    corpus=$build/corpus/$target
    findings=$build/findings/$target
    mkdir -p "$corpus" "$findings"
    seeds=("$BRENKA_ROOT/fuzz/corpus/$target")
    [ -d "$BRENKA_ROOT/fuzz/regressions/$target" ] && seeds+=("$BRENKA_ROOT/fuzz/regressions/$target")
    echo "== $target: $seconds s"
    # libFuzzer stops itself after max_total_time; timeout is the backstop
    # should it hang outside an input. -timeout bounds a single input.
    if ! timeout --kill-after=10 $((seconds + 60)) "$build/fuzz/$target" \
            -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -artifact_prefix="$findings/" -print_final_stats=1 \
            "$corpus" "${seeds[@]}" 2>"$build/$target.log"; then
        tail -n 60 "$build/$target.log" >&2
        echo "$target FAILED: its input is in $findings/" >&2
        failed+=("$target")
    else
        grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+.*DONE)' "$build/$target.log" || true
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzzing found faults in: ${failed[*]}" >&2
    exit 1
fi
echo "Fuzzing found nothing in ${#targets[@]} targets, $seconds s each."
