#!/usr/bin/env bash
# Installs what is missing, builds every test (Debug, AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs them all. The last lines are CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/deps.sh
jobs=$(nproc)

# Fuzz targets: built with clang, each replays its corpus and runs for a bounded time.
if [ -n "$(find fuzz -name "*.cmake" -print -quit 2>/dev/null)" ]; then
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
    -DJEK_FUZZ=ON -DJEK_TESTS=OFF >/dev/null
  cmake --build build/fuzz --parallel "$jobs" --target fuzz_all
  bash scripts/fuzz.sh build/fuzz "${JEK_FUZZ_SECONDS:-15}"
fi

# Threaded code under ThreadSanitizer: the tests named in tests/tsan-filter.txt (one regex a line,
# "#" starts a comment), in the field layer's, the shell's, the platform layers' and the controls' test programs.
filter=$(grep -v '^\s*\(#\|$\)' tests/tsan-filter.txt 2>/dev/null | paste -sd'|' || true)
if [ -n "$filter" ]; then
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DJEK_SANITIZE=thread >/dev/null
  cmake --build build/tsan --parallel "$jobs" --target model_tests app_tests platform_tests vg_controls_tests app_shell_tests screens_common_tests
  # G_SLICE: the image codec's library then allocates plainly, so the detector sees its hand-overs.
  (cd build/tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" G_SLICE=always-malloc \
     ctest --output-on-failure -j "$jobs" -R "$filter")
fi

cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DJEK_SANITIZE=address,undefined >/dev/null
cmake --build build/debug --parallel "$jobs"

# The program's Debian package: built, read back, installed, started, removed.
bash tests/package/package_test.sh build/debug

cd build/debug
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --output-on-failure -j "$jobs" --timeout 600
