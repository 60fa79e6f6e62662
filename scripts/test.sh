#!/usr/bin/env bash
# Installs what is missing, builds every test (Debug, AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs them all. Ends with each stage's wall and CPU time and the 20 slowest tests.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

# One stage, run by the main script below in a process of its own.
run_stage() {
  case $1 in
    fuzz-build)
      CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
        -DJEK_FUZZ=ON -DJEK_TESTS=OFF >/dev/null
      cmake --build build/fuzz --parallel "$jobs" --target fuzz_all ;;
    fuzz-runs)
      bash scripts/fuzz.sh build/fuzz "${JEK_FUZZ_SECONDS:-15}" ;;
    tsan-build)
      cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DJEK_SANITIZE=thread >/dev/null
      cmake --build build/tsan --parallel "$jobs" --target model_tests app_tests platform_tests vg_controls_tests app_shell_tests screens_common_tests ;;
    tsan-tests)
      # G_SLICE: the image codec's library then allocates plainly, so the detector sees its hand-overs.
      cd build/tsan
      TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" G_SLICE=always-malloc \
        ctest --output-on-failure -j "$jobs" -R "$filter" | tee ctest.log ;;
    debug-build)
      cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DJEK_SANITIZE=address,undefined >/dev/null
      cmake --build build/debug --parallel "$jobs" ;;
    package-test)
      # The program's Debian package: built, read back, installed, started, removed.
      bash tests/package/package_test.sh build/debug ;;
    ctest)
      cd build/debug
      export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
      ctest --output-on-failure -j "$jobs" --timeout 600 | tee ctest.log ;;
  esac
}

# Threaded code under ThreadSanitizer: the tests named in tests/tsan-filter.txt (one regex a line,
# "#" starts a comment).
filter=$(grep -v '^\s*\(#\|$\)' tests/tsan-filter.txt 2>/dev/null | paste -sd'|' || true)
export filter jobs

if [ "${1:-}" = --stage ]; then
  run_stage "$2"
  exit
fi

# CPU seconds (user + system) of this shell's finished children so far.
cpu_seconds() {
  times | tail -1 | awk '{ t = 0; for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] } printf "%.1f", t }'
}
report=()
summary() {
  echo
  echo "stage            wall s    CPU s   (nproc $jobs, load $(cut -d' ' -f1-3 /proc/loadavg))"
  printf '%s\n' "${report[@]}"
  local logs=()
  for f in build/tsan/ctest.log build/debug/ctest.log; do [ -f "$f" ] && logs+=("$f"); done
  if [ ${#logs[@]} -gt 0 ]; then
    echo "slowest tests (s):"
    grep -hE 'Test +#[0-9]+: ' "${logs[@]}" | sed -E 's/.*Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec.*/\2 \1/' \
      | sort -rn | head -20 | awk '{ printf "%8.2f  %s\n", $1, $2 }'
  fi
}
stage() {
  local name=$1 start=$EPOCHREALTIME cpu0 code=0
  cpu0=$(cpu_seconds)
  echo "== $name"
  bash scripts/test.sh --stage "$name" || code=$?
  report+=("$(awk -v n="$name" -v w="$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')" \
    -v c="$(cpu_seconds)" -v c0="$cpu0" 'BEGIN { printf "%-14s %8.0f %8.0f", n, w, c - c0 }')")
  if [ "$code" -ne 0 ]; then
    summary
    echo "stage $name failed (exit code $code)"
    exit "$code"
  fi
}

bash scripts/deps.sh

# Fuzz targets: built with clang, each replays its corpus and runs for a bounded time.
if [ -n "$(find fuzz -name "*.cmake" -print -quit 2>/dev/null)" ]; then
  stage fuzz-build
  stage fuzz-runs
fi
if [ -n "$filter" ]; then
  stage tsan-build
  stage tsan-tests
fi
stage debug-build
stage package-test
stage ctest
summary
