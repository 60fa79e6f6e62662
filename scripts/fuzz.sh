#!/usr/bin/env bash
# fuzz.sh BUILD_DIR SECONDS: replays each fuzz target's corpus, then fuzzes it for SECONDS.
set -euo pipefail
build=$1
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$root/fuzz/corpus/${name#fuzz_}"
  work="$build/corpus-run/$name"
  mkdir -p "$work"
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  echo "fuzzing $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -timeout=10 -artifact_prefix="$build/$name-" -rss_limit_mb=2048 -print_final_stats=0 "$work" \
    >"$build/$name.log" 2>&1 || { tail -50 "$build/$name.log"; echo "$name failed"; exit 1; }
done
