#!/usr/bin/env bash
# fuzz.sh BUILD_DIR SECONDS: replays each fuzz target's corpus, then fuzzes it for SECONDS; the
# targets run side by side, one a core. A finding is kept in BUILD_DIR and fails the run.
# JEK_FUZZ_UNIT_TIMEOUT (10): seconds one input may run before it counts as a hang.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)

run_one() {
  local target=$1 seconds=$2 build=$3 root=$4
  local name corpus work
  name=$(basename "$target")
  corpus="$root/fuzz/corpus/${name#fuzz_}"
  work="$build/corpus-run/$name"
  mkdir -p "$work"
  if [ -d "$corpus" ]; then cp -r "$corpus"/. "$work"/; fi
  if "$target" -max_total_time="$seconds" -timeout="${JEK_FUZZ_UNIT_TIMEOUT:-10}" -artifact_prefix="$build/$name-" -rss_limit_mb=2048 \
       -print_final_stats=0 "$work" >"$build/$name.log" 2>&1; then
    echo "fuzzed $name for ${seconds}s: no finding"
  else
    tail -50 "$build/$name.log"
    echo "$name failed"
    return 1
  fi
}
export -f run_one

targets=$(find "$build/fuzz" -maxdepth 1 -name 'fuzz_*' -type f -executable | sort)
[ -n "$targets" ] || exit 0
printf '%s\n' "$targets" | xargs -P "$(nproc)" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$build" "$root"
