#!/usr/bin/env bash
# The whole test suite once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ (or $BRENKA_ASAN_BUILD). Any
# report fails the test that caused it. Expects the packages and a running
# local server (scripts/setup.sh); extra arguments go to ctest.
set -euo pipefail
here=$(dirname "$0")
. "$here/common.sh"

build=${BRENKA_ASAN_BUILD:-$BRENKA_ROOT/build-asan}

# The sanitizers' settings are built into every program, so that they hold
# in the programs the tests start with an environment of their own. Leaks
# that the client library leaves behind at exit (its SRP numbers, its
# character-set converters) are its own, and so is what the D-Bus library
# keeps of the session bus that Qt's window system plugin reaches under a
# real X display; every other leak is reported.
mkdir -p "$build"
cat > "$build/sanitizer-defaults.c.new" <<'C'
const char* __asan_default_options(void) { return "detect_leaks=1:detect_stack_use_after_return=1"; }
const char* __ubsan_default_options(void) { return "halt_on_error=1:print_stacktrace=1"; }
const char* __lsan_default_options(void) { return "print_suppressions=0"; }
const char* __lsan_default_suppressions(void) { return "leak:mp_init\nleak:__gconv_open\nleak:__gconv_lookup_cache\nleak:libdbus-1.so\n"; }
C
# The object's name carries its content's hash: a change of settings
# changes the link flags, and so relinks every program.
defaults=$build/sanitizer-defaults-$(sha1sum < "$build/sanitizer-defaults.c.new" | cut -c1-12).o
if [ ! -f "$defaults" ]; then
    cc -x c -c -O1 -fPIC "$build/sanitizer-defaults.c.new" -o "$defaults"
fi
rm -f "$build/sanitizer-defaults.c.new"

# Built with clang, as the fuzzers are: its AddressSanitizer and
# UndefinedBehaviorSanitizer check what GCC's do (and, among the undefined
# behaviour, casts of floating-point values out of range as well), and it
# compiles the instrumented tests several times faster. Line tables are all
# the debugging information a report needs. Each source is compiled on its
# own, not in the batches of the other builds, so that a source that does
# not include what it uses fails here. A folder first configured with
# another compiler is configured afresh.
if ! command -v clang++ >/dev/null; then
    echo "clang++ is missing: run scripts/install-deps.sh (packages clang, libclang-rt-dev)." >&2
    exit 1
fi
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$build/CMakeCache.txt"; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
CC=clang CXX=clang++ cmake -S "$BRENKA_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
    -DBRENKA_SANITIZE=address,undefined -DBRENKA_BUILD_BENCH=OFF -DBRENKA_UNITY_BUILD=OFF \
    -DCMAKE_EXE_LINKER_FLAGS="$defaults" >/dev/null
cmake --build "$build" -j 2

brenka_load_credentials
ctest --test-dir "$build" --output-on-failure -j "$BRENKA_TEST_JOBS" --timeout 900 "$@"
