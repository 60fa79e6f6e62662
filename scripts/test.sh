#!/usr/bin/env bash
# Installs what is missing, builds every test (Debug, AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs them all. Ends with each stage's wall and CPU time and the 20 slowest tests.
# Stages: format gcc-check fuzz-build fuzz-runs tsan-build tsan-tests debug-build include-check release-build
# package-test ctest.
# Variables:
# JEK_FUZZ_SECONDS (15), JEK_STAGES (only these), JEK_BUDGET_FACTOR (1), JEK_WALL_MINUTES (85),
# JEK_GCC_CHECK (0; 1: run, full: every source), JEK_CHECK_PATHS, JEK_TEST_LOAD, JEK_ONE_TREE
# (1: the Debug tree is built with clang and holds the fuzz targets; no fuzz tree of its own).
# JEK_UNITY_TESTS (16): the test programs' sources compiled that many together (0: each alone).
# JEK_UNITY_LIBRARIES (16): the same for the program's libraries in the test trees (0: each alone).
# JEK_PROGRAM_OPT (-O1): the optimisation of the drawing libraries in the Debug tree ("": the tree's).
# Beside the tests by default: the fuzz runs, the include check, the GCC Release build, the package test.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

# build_linked TREE TARGET LIST: builds a tree that compiles of the libraries only the sources LIST names
# (cmake/LinkedSources.cmake). When a link misses a symbol the list is stale: the libraries are then
# compiled whole (what was compiled stays) and the run says how to renew the list.
build_linked() {
  if ! cmake --build "$1" --parallel "$jobs" --target "$2" 2>&1 | tee "$1/build.log"; then
    grep -q 'undefined symbol' "$1/build.log" || return 1
    echo "$3 misses a source that a link now takes: compiling the libraries whole"
    echo "(renew the list: scripts/linked-sources.sh $1 $3)"
    cmake "$1" -DJEK_ALL_SOURCES=ON >/dev/null
    cmake --build "$1" --parallel "$jobs" --target "$2"
  fi
}

# use_compiler TREE gcc|clang: a tree configured with the other compiler starts afresh (CMake changing
# the compiler in place drops the -D options); leaves in the array "compiler" the options that choose
# clang (none for GCC, the default).
use_compiler() {
  local have=gcc
  grep -qs '^CMAKE_CXX_COMPILER:.*clang++$' "$1/CMakeCache.txt" && have=clang
  if [ -f "$1/CMakeCache.txt" ] && [ "$have" != "$2" ]; then
    rm -rf "$1/CMakeCache.txt" "$1/CMakeFiles"
  fi
  compiler=()
  if [ "$2" = clang ]; then compiler=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++); fi
}

# One stage, run by the main script below in a process of its own.
run_stage() {
  local compiler=() paths=()
  # JEK_CHECK_PATHS="model/ tests/model/" checks only what those paths begin (a local run).
  read -ra paths <<<"${JEK_CHECK_PATHS:-}"
  case $1 in
    format)
      # The C++ trees kept whole as clang-format makes them (scripts/check_format.sh --fix rewrites
      # them) and the shell and Python scripts linted (shellcheck, pyflakes).
      bash scripts/check_format.sh ;;
    fuzz-build)
      CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
        -DJEK_FUZZ=ON -DJEK_TESTS=OFF -DJEK_ALL_SOURCES=OFF >/dev/null
      build_linked build/fuzz fuzz_all fuzz/linked-sources.txt ;;
    gcc-check)
      # Each test source and each header compiled alone with GCC, warnings as errors: the sanitizer
      # trees batch the test sources and force-include precompiled headers, so a missing include
      # shows here (the program's other sources the Release build compiles alone). JEK_GCC_CHECK=full:
      # every source, the program's as its Release build compiles them (its flow warnings), without
      # a precompiled header. Only configured: the compile commands are all it takes from the tree.
      use_compiler build/gcc-check gcc
      cmake -S . -B build/gcc-check -G Ninja -DCMAKE_BUILD_TYPE=Release "${compiler[@]}" \
        -DJEK_UNITY_TESTS=0 -DJEK_UNITY_LIBRARIES=0 -DJEK_BENCH=ON >/dev/null
      # It runs beside the tests on half the cores at the lowest priority: it takes the CPU they
      # leave while they wait on clocks and displays.
      local all=()
      [ "${JEK_GCC_CHECK:-}" = full ] && all=(--all)
      nice -n 19 python3 scripts/check_sources.py "${all[@]}" build/gcc-check "$check_jobs" "${paths[@]}" ;;
    include-check)
      # What the Debug tree does not compile alone, for syntax only with its own commands and precompiled
      # headers (standard and test libraries only), warnings as errors: each test source its unity batch
      # compiles after another (whose includes would serve it) and each header no source of its own
      # includes first. A missing project include fails here; a missing standard one only in gcc-check.
      # Beside the tests at the lowest priority, as gcc-check.
      nice -n 19 python3 scripts/check_sources.py --clang-tree build/debug "$check_jobs" "${paths[@]}" ;;
    fuzz-runs)
      if [ "$one_tree" = 1 ]; then
        # Beside the tests at the lowest priority (see below): a run of an input may then wait on
        # the CPU, so its limit allows for that.
        JEK_FUZZ_UNIT_TIMEOUT=60 nice -n 19 bash scripts/fuzz.sh "$fuzz_tree" "${JEK_FUZZ_SECONDS:-15}"
      else
        bash scripts/fuzz.sh "$fuzz_tree" "${JEK_FUZZ_SECONDS:-15}"
      fi ;;
    release-build)
      # The program as the README's run command builds it (Release, no tests, the default compiler:
      # GCC, the libraries in unity batches of sixteen, no precompiled header), warnings as errors: a
      # new user's first build stays free of warnings, the optimiser's flow warnings included (some
      # show only where a batch inlines one source into another). Beside the tests at the lowest
      # priority, as the include check.
      use_compiler build/release-check gcc
      cmake -S . -B build/release-check -G Ninja -DCMAKE_BUILD_TYPE=Release -DJEK_TESTS=OFF \
        "${compiler[@]}" -DJEK_UNITY_LIBRARIES=16 -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
      nice -n 19 cmake --build build/release-check --parallel "$jobs" ;;
    tsan-build)
      # Only the test programs (and of them the sources) that hold a test the filter names, in unity
      # batches as in the Debug tree. clang compiles it in about three quarters of GCC's time.
      use_compiler build/tsan clang
      cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DJEK_SANITIZE=thread "${debug_info[@]}" \
        "${compiler[@]}" -DJEK_UNITY_TESTS="$unity_tests" -DJEK_UNITY_LIBRARIES="$unity_libraries" \
        -DJEK_TEST_FILTER="$root/tests/tsan-filter.txt" -DJEK_ALL_SOURCES=OFF >/dev/null
      build_linked build/tsan jek_filtered_tests tests/tsan-linked-sources.txt ;;
    tsan-tests)
      # G_SLICE: the image codec's library then allocates plainly, so the detector sees its hand-overs.
      cd build/tsan
      TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/tsan-suppressions.txt" G_SLICE=always-malloc \
        ctest --output-on-failure -j "$jobs" -R "$filter" | tee ctest.log ;;
    debug-build)
      if [ "$one_tree" = 1 ]; then
        # clang compiles this tree in about two thirds of GCC's time, and the fuzz targets share its
        # libraries (they carry the fuzzer's coverage; the test programs' own sources do not).
        use_compiler build/debug clang
        compiler+=(-DJEK_FUZZ=ON)
      else
        use_compiler build/debug gcc
        compiler+=(-DJEK_FUZZ=OFF)
      fi
      # The test programs' sources compile in batches (tests/CMakeLists.txt): about 40 % less CPU; the
      # libraries' too (cmake/Unity.cmake): about a quarter less for the tree.
      # The drawing libraries at -O1 (cmake/ProgramOptimization.cmake): the tests spend most of
      # their time in them.
      cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DJEK_SANITIZE=address,undefined "${debug_info[@]}" \
        "${compiler[@]}" -DJEK_UNITY_TESTS="$unity_tests" -DJEK_UNITY_LIBRARIES="$unity_libraries" \
        -DJEK_PROGRAM_OPT="${JEK_PROGRAM_OPT--O1}" >/dev/null
      cmake --build build/debug --parallel "$jobs" ;;
    package-test)
      # The program's Debian package: built, read back, installed, started, removed.
      # It skips (exit code 77) only where it cannot install; where it can, or in CI, a skip fails.
      local code=0
      bash tests/package/package_test.sh build/debug || code=$?
      if [ "$code" -eq 77 ]; then
        if [ -n "${CI:-}" ] || [ "$(id -u)" -eq 0 ] || sudo -n true 2>/dev/null; then
          echo "package test skipped where it can run: failing"; exit 1
        fi
        exit 0
      fi
      exit "$code" ;;
    ctest)
      cd build/debug
      export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
      # Twice as many tests as cores: many wait on a clock, a display or a peer; the load bound keeps
      # the busy ones from crowding out each other (JEK_TEST_LOAD overrides it on a shared machine).
      # CTest starts nothing while the load is above the bound, even with no test running: on a machine
      # already that busy with other work the bound sits that far above the load at the start.
      # (The check beside at a low priority adds its jobs to the load without taking much from the tests.)
      local bound=$((jobs + (jobs + 1) / 2 + beside_load)) before
      before=$(awk '{ printf "%d", $1 + 0.999 }' /proc/loadavg)
      [ "$before" -lt "$bound" ] || bound=$((before + jobs))
      ctest --output-on-failure -j $((jobs * 2)) --test-load "${JEK_TEST_LOAD:-$bound}" \
        --timeout 600 | tee ctest.log ;;
  esac
}

# Threaded code under ThreadSanitizer: the tests named in tests/tsan-filter.txt (one regex a line,
# "#" starts a comment).
# The sanitizer trees keep line tables only: a report still names file and line, and the Debug tree
# takes 3.3 GB instead of 4.8.
debug_info=(-DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1)
# One clang tree for the tests and the fuzz targets by default; JEK_ONE_TREE=0: a GCC Debug tree and a
# clang fuzz tree of its own.
one_tree=${JEK_ONE_TREE:-1}
fuzz_tree=build/fuzz
[ "$one_tree" = 1 ] && fuzz_tree=build/debug
filter=$(grep -v '^\s*\(#\|$\)' tests/tsan-filter.txt 2>/dev/null | paste -sd'|' || true)
# The test programs' sources compile in unity batches of this many in both trees (0: each alone):
# 16 took about 14 % less CPU than 8 for the programs it groups otherwise, the same for the rest.
unity_tests=${JEK_UNITY_TESTS:-16}
# The program's libraries in batches of this many in both trees (0: each alone): the GCC Release build
# compiles each of their sources alone, so a missing include still fails the run.
unity_libraries=${JEK_UNITY_LIBRARIES:-16}
# The GCC check's compiles: half the cores (see the stage).
check_jobs=$(((jobs + 1) / 2))
beside_load=${beside_load:-0}
export filter jobs fuzz_tree one_tree unity_tests unity_libraries check_jobs beside_load

if [ "${1:-}" = --stage ]; then
  run_stage "$2"
  exit
fi

# Each stage runs in a subshell of its own that leaves its exit code, its end and its CPU seconds
# (user + system of what it ran, from "times") in this folder.
stage_dir=$(mktemp -d)
trap 'rm -rf "$stage_dir"' EXIT
report=()
free_disk() { df -h --output=avail . | tail -1 | tr -d ' '; }
summary() {
  echo
  echo "stage            wall s    CPU s   (nproc $jobs, load $(cut -d' ' -f1-3 /proc/loadavg), disk free $(free_disk))"
  printf '%s\n' "${report[@]}"
  if [ -n "${stage_began[package-test]:-}" ] && grep -qs '^package test skipped' build/package-test.log; then
    echo "package-test DID NOT RUN: it installs the package and needs root or password-less sudo"
  fi
  local logs=()
  for f in build/tsan/ctest.log build/debug/ctest.log; do [ -f "$f" ] && logs+=("$f"); done
  if [ ${#logs[@]} -gt 0 ]; then
    echo "slowest tests (s):"
    grep -hE 'Test +#[0-9]+: ' "${logs[@]}" | sed -E 's/.*Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec.*/\2 \1/' \
      | sort -rn | head -20 | awk '{ printf "%8.2f  %s\n", $1, $2 }' || true
  fi
}
# Each stage's budget in CPU seconds: the user and system time of everything it runs, counted while it
# runs. A busy machine or fewer cores stretch a stage's wall time, not its own CPU seconds, so only a
# stage whose own work grew passes its budget. A quiet cold run on 2 cores measured the Debug tree's
# build at about 1000 CPU s, the ThreadSanitizer tree's at about 420, the tests at about half of both
# cores for 15 minutes; the budgets are about twice that and more, since a shared machine took up to
# 1.8 times the CPU for the same work. A stage past its budget is stopped and fails the run.
# JEK_BUDGET_FACTOR stretches them (a much slower processor).
budget() {
  local cpu seconds=${JEK_FUZZ_SECONDS:-15}
  case $1 in
    format)       cpu=120 ;;
    fuzz-build)   cpu=1800 ;;
    fuzz-runs)    cpu=$((200 + 2 * fuzz_targets * seconds)) ;;
    tsan-build)   cpu=1200 ;;
    tsan-tests)   cpu=400 ;;
    include-check) cpu=800 ;;
    gcc-check)    cpu=4000; [ "${JEK_GCC_CHECK:-}" = full ] && cpu=7000 ;;
    release-build) cpu=2000 ;;
    debug-build)  cpu=2400 ;;
    package-test) cpu=1200 ;;
    ctest)        cpu=3600 ;;
  esac
  awk -v c="$cpu" -v k="${JEK_BUDGET_FACTOR:-1}" 'BEGIN { printf "%d", c * k }'
}
# The wall clock is only a safety net under CI's 90-minute limit: a stage still running when the run
# has taken JEK_WALL_MINUTES (85) is stopped, naming it, before CI would stop the run unnamed.
run_began=$EPOCHSECONDS
wall_left() { echo $((run_began + ${JEK_WALL_MINUTES:-85} * 60 - EPOCHSECONDS)); }
# tree_cpu PID: CPU seconds of a process and all its descendants, the ended ones included (a process's
# own time and what its children that ended left it).
tree_cpu() {
  cat /proc/[0-9]*/stat 2>/dev/null | awk -v root="$1" -v tick="$(getconf CLK_TCK)" '
    { n = split($0, part, ")"); split(part[n], f, " "); pid = $1 + 0
      parent[pid] = f[2]; time[pid] = f[12] + f[13] + f[14] + f[15] }
    END {
      inside[root] = 1
      do { grew = 0; for (p in parent) if (!(p in inside) && (parent[p] in inside)) { inside[p] = 1; grew = 1 } } while (grew)
      for (p in inside) t += time[p]
      printf "%d", t / tick
    }'
}
# watch_cpu PID BUDGET MARK: stops the process group PID once its tree used more than BUDGET CPU
# seconds, leaving the seconds in MARK.
watch_cpu() {
  local used
  while kill -0 "$1" 2>/dev/null; do
    sleep 2
    used=$(tree_cpu "$1")
    if [ "$used" -gt "$2" ]; then
      echo "$used" >"$3"
      kill -TERM -- -"$1" 2>/dev/null
      sleep 20
      kill -KILL -- -"$1" 2>/dev/null
      return 0
    fi
  done
}
fuzz_targets=$(cat fuzz/*.cmake 2>/dev/null | grep -c '^ *jek_fuzz(' || true)

# stage_start NAME [LOG]: starts a stage in the background (its output into LOG if given); returns 1
# if JEK_STAGES leaves it out. stage_join NAME: waits for it, reports it, and ends the run if it failed.
declare -A stage_began stage_log stage_pid
stage_start() {
  local name=$1 limit
  # JEK_STAGES="tsan-build tsan-tests" runs only those stages (a local run of one part).
  if [ -n "${JEK_STAGES:-}" ] && [[ " $JEK_STAGES " != *" $name "* ]]; then return 1; fi
  limit=$(budget "$name")
  echo "== $name (budget ${limit} CPU s${2:+; beside the next stage, its output when it ends})"
  stage_began[$name]=$EPOCHREALTIME
  stage_log[$name]=${2:-}
  (
    if [ -n "${2:-}" ]; then exec >"$2" 2>&1; fi
    # timeout runs the stage in a process group of its own: an interrupt here stops that group too.
    wall=$(wall_left)
    timeout -k 20 "$((wall > 1 ? wall : 1))" bash scripts/test.sh --stage "$name" &
    process=$!
    echo $process >"$stage_dir/$name.pid"
    watch_cpu "$process" "$limit" "$stage_dir/$name.over" &
    watcher=$!
    code=0
    wait $process || code=$?
    kill $watcher 2>/dev/null || true
    times >"$stage_dir/$name.times"
    echo "$code $EPOCHREALTIME" >"$stage_dir/$name.end"
  ) &
  stage_pid[$name]=$!
  while [ ! -s "$stage_dir/$name.pid" ]; do sleep 0.05; done
}
# Stops the stages still running (an interrupt, or another stage failed).
stop_stages() {
  local f
  for f in "$stage_dir"/*.pid; do
    [ -f "$f" ] && [ ! -f "${f%.pid}.end" ] && kill -TERM -- -"$(cat "$f")" 2>/dev/null
  done
  return 0
}
trap 'stop_stages; exit 130' INT TERM
# stage_record NAME: waits for a started stage, shows its output if it was kept, adds its line to the
# report and leaves its exit code in $code.
stage_record() {
  local name=$1 end cpu
  wait "${stage_pid[$name]}" || true
  unset "stage_pid[$name]"
  read -r code end <"$stage_dir/$name.end"
  if [ -n "${stage_log[$name]}" ]; then
    echo "== $name (ran beside the stages after it)"
    cat "${stage_log[$name]}"
  fi
  cpu=$(tail -1 "$stage_dir/$name.times" | awk '{ t = 0; for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] } printf "%.1f", t }')
  # A stage stopped at its budget: what its processes had used (the stopped ones leave no times).
  [ -f "$stage_dir/$name.over" ] && cpu=$(cat "$stage_dir/$name.over")
  report+=("$(awk -v n="$name" -v a="${stage_began[$name]}" -v b="$end" -v c="$cpu" \
    'BEGIN { printf "%-14s %8.0f %8.0f", n, b - a, c }')")
}
# A stage failed: the others still running are stopped, and what they did is shown and reported.
stages_end() {
  local other code
  stop_stages
  for other in "${!stage_pid[@]}"; do stage_record "$other"; done
}
stage_join() {
  local name=$1 code limit log
  [ -n "${stage_pid[$name]:-}" ] || return 0
  stage_record "$name"
  limit=$(budget "$name")
  if [ -f "$stage_dir/$name.over" ] || [ "$code" -eq 124 ] || [ "$code" -eq 137 ]; then
    stages_end
    summary
    log=""
    case $name in tsan-tests) log=build/tsan/ctest.log ;; ctest) log=build/debug/ctest.log ;; esac
    if [ -n "$log" ] && [ -f "$log" ]; then
      # Tests started and not finished when the stage was stopped.
      comm -23 <(grep -oE 'Start +[0-9]+: [^ ]+' "$log" | awk '{ print $3 }' | sort) \
               <(grep -oE 'Test +#[0-9]+: [^ ]+' "$log" | awk '{ print $3 }' | sort) | sed 's/^/still running: /'
    fi
    if [ -f "$stage_dir/$name.over" ]; then
      echo "stage $name used $(cat "$stage_dir/$name.over") CPU seconds, past its budget of $limit, and was stopped: its"
      echo "work grew (the table above shows where the time went); make it cheaper or, if it grew for good, raise its budget in scripts/test.sh"
    else
      echo "stage $name was still running when the run reached its wall-clock limit of ${JEK_WALL_MINUTES:-85} minutes and"
      echo "was stopped (JEK_WALL_MINUTES; CI stops a run at 90): something waits or the machine is far too slow"
    fi
    exit 1
  elif [ "$code" -ne 0 ]; then
    stages_end
    summary
    echo "stage $name failed (exit code $code)"
    exit "$code"
  fi
}
stage() {
  stage_start "$1" || return 0
  stage_join "$1"
}

bash scripts/deps.sh
echo "disk free at the start: $(free_disk)"
if [ -n "${CI:-}" ]; then
  # A CI machine's disk can be short: each finished tree goes, and the compiler cache stays small.
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-2G}
fi

mkdir -p build
# Seconds: first, so that a file clang-format would change fails the run before anything is built.
stage format
# Fuzz targets: built with clang, each replays its corpus and runs for a bounded time.
has_fuzz=$(find fuzz -name "*.cmake" -print -quit 2>/dev/null)
if [ -n "$has_fuzz" ] && [ "$one_tree" != 1 ]; then
  stage fuzz-build
  stage fuzz-runs
  if [ -n "${CI:-}" ]; then rm -rf build/fuzz; fi
fi
if [ -n "$filter" ]; then
  stage tsan-build
  stage tsan-tests
  if [ -n "${CI:-}" ]; then
    mv build/tsan/ctest.log build/tsan-ctest.log && rm -rf build/tsan && mkdir build/tsan \
      && mv build/tsan-ctest.log build/tsan/ctest.log
  fi
fi
stage debug-build
# The fuzz runs (bounded in time, not in work) beside the tests at the lowest priority: they fuzz
# with the CPU the tests leave, and replay their corpus whatever they get.
if [ -n "$has_fuzz" ] && [ "$one_tree" = 1 ] && stage_start fuzz-runs build/fuzz-runs.log; then
  beside_load=$((beside_load + jobs))
fi
# The program's Release build with GCC, warnings as errors (see the stage), beside the tests too. (Started
# with the first stages it gained nothing on 2 cores: it slowed them by as much as it took.)
if stage_start release-build build/release-build.log; then
  beside_load=$((beside_load + jobs))
fi
# The GCC check runs beside the tests, its output shown when it ends. It costs more CPU than a two-core
# run can spare within its 30 minutes (README): it runs when asked for (JEK_GCC_CHECK=1 or full, or
# named in JEK_STAGES).
if { [ "${JEK_GCC_CHECK:-0}" != 0 ] || [[ " ${JEK_STAGES:-} " == *" gcc-check "* ]]; } \
  && stage_start gcc-check build/gcc-check.log; then
  beside_load=$check_jobs
fi
# The include check (clang, about 260 CPU s on 2 cores) runs by default beside the tests, which leave
# about half of two cores idle, its output shown when it ends. It needs the clang tree's precompiled
# headers (JEK_ONE_TREE=0 builds a GCC Debug tree: the GCC check covers it there).
if [ "$one_tree" = 1 ] && stage_start include-check build/include-check.log; then
  beside_load=$((beside_load + check_jobs))
fi
# The package test mostly waits on dpkg, lintian and its program's start: it runs beside the tests,
# its output shown when it ends. A failure of either fails the run.
stage_start package-test build/package-test.log || true
stage ctest
stage_join package-test
# With the others done the check need not yield any more (raising a priority takes root).
for name in include-check gcc-check release-build fuzz-runs; do
  if [ -s "$stage_dir/$name.pid" ]; then renice -n 0 -g "$(cat "$stage_dir/$name.pid")" >/dev/null 2>&1 || true; fi
done
stage_join fuzz-runs
stage_join include-check
stage_join release-build
stage_join gcc-check
summary
