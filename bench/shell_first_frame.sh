#!/usr/bin/env bash
# The program's start read back from the X server every 10 ms, with and without the splash: each
# window's first picture, every all-black one, and the time SIGTERM takes to end the program.
# Usage: bench/shell_first_frame.sh [build folder] (default build/bench); pictures in $build/first-frame.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/private_display.sh
build=${1:-build/bench}
watch=$build/bench/shell_first_frame
started=""
start_private_display 121 150
trap '[ -n "$started" ] && kill "$started"' EXIT
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
for mode in nosplash splash; do
  out=$build/first-frame/$mode
  rm -rf "$out"; mkdir -p "$out"
  args=(); [ $mode = nosplash ] && args=(-nosplash)
  echo "== start $mode"
  "$watch" 4 "$out" "$build/app/jekcfg" "${args[@]}"
done
rm -rf "$XDG_CONFIG_HOME"
