#!/usr/bin/env bash
# Key to presented pixels on the menu page, through a private X server (see
# bench/shell_input_latency.cpp for what a try's time includes).
# Usage: bench/shell_input_latency.sh [build folder] [tries] (defaults build/bench, 20).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/private_display.sh
build=${1:-build/bench}
tries=${2:-20}
started=""
start_private_display 151 180
trap '[ -n "$started" ] && kill "$started"; [ -n "${XDG_CONFIG_HOME:-}" ] && rm -rf "$XDG_CONFIG_HOME"' EXIT
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
"$build/bench/shell_input_latency" "$tries" "$build/app/jekcfg" -nosplash
