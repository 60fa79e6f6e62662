#!/usr/bin/env bash
# The program's start read back from the X server every 10 ms, with and without the splash: each
# window's first picture, every all-black one, and the time SIGTERM takes to end the program.
# Usage: bench/shell_first_frame.sh [build folder] (default build/bench); pictures in $build/first-frame.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
watch=$build/bench/shell_first_frame
started=""
for n in $(seq 121 150); do
  [ -e /tmp/.X11-unix/X$n ] && continue
  Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  started=$!
  export DISPLAY=:$n
  for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
  break
done
trap '[ -n "$started" ] && kill "$started"' EXIT
export XDG_CONFIG_HOME=$(mktemp -d)
for mode in nosplash splash; do
  out=$build/first-frame/$mode
  rm -rf "$out"; mkdir -p "$out"
  args=(); [ $mode = nosplash ] && args=(-nosplash)
  echo "== start $mode"
  "$watch" 4 "$out" "$build/app/jekcfg" "${args[@]}"
done
rm -rf "$XDG_CONFIG_HOME"
