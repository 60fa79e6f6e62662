#!/usr/bin/env bash
# Key to presented pixels on the menu page, through a private X server (see
# bench/shell_input_latency.cpp for what a try's time includes).
# Usage: bench/shell_input_latency.sh [build folder] [tries] (defaults build/bench, 20).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
tries=${2:-20}
started=""
for n in $(seq 151 180); do
  [ -e /tmp/.X11-unix/X$n ] && continue
  Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  started=$!
  export DISPLAY=:$n
  for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
  break
done
trap '[ -n "$started" ] && kill "$started"; [ -n "${XDG_CONFIG_HOME:-}" ] && rm -rf "$XDG_CONFIG_HOME"' EXIT
export XDG_CONFIG_HOME=$(mktemp -d)
"$build/bench/shell_input_latency" "$tries" "$build/app/jekcfg" -nosplash
