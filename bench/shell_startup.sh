#!/usr/bin/env bash
# Start-up of the program to its shown menu page (-nosplash) as a ratio to a minimal SDL program that
# opens one window and presents one Cairo frame, both measured here on the same display; memory once
# the menu is shown; a page switch. Usage: bench/shell_startup.sh [build folder] (default build/bench).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
probe=$build/bench/shell_startup_probe
base=$build/bench/shell_baseline_window
started=""
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do
    [ -e /tmp/.X11-unix/X$n ] && continue
    Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    started=$!
    export DISPLAY=:$n
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
    break
  done
fi
trap '[ -n "$started" ] && kill "$started"' EXIT
# The program finds its bundle, forms and translations beside itself.
cp "$build/app/jekcfgR.res" "$build/bench/" 2>/dev/null || true
rm -rf "$build/bench/forms" "$build/bench/Language"
cp -r "$build/app/forms" "$build/app/Language" "$build/bench/"
mv -f "$build/bench/jekcfgR.res" "$build/bench/shell_startup_probeR.res"
export XDG_CONFIG_HOME=$(mktemp -d)
runs=7
time_ms() { local s e; s=$(date +%s%N); "$@" >/dev/null 2>&1; e=$(date +%s%N); echo $(( (e - s) / 1000000 )); }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
"$base" >/dev/null 2>&1; "$probe" --shown-only >/dev/null 2>&1  # warm the caches
b=$(for _ in $(seq $runs); do time_ms "$base"; done | median)
p=$(for _ in $(seq $runs); do time_ms "$probe" --shown-only; done | median)
out=$("$probe")
echo "start-up to the shown menu: ${p} ms; minimal window with one Cairo frame: ${b} ms; ratio $(awk -v p="$p" -v b="$b" 'BEGIN {printf "%.2f", p / (b > 0 ? b : 1)}')"
echo "memory once shown: $(echo "$out" | awk '/shown_rss_kb/ {printf "%.1f MB", $2 / 1024}')"
echo "page switch (show, draw, present): $(echo "$out" | awk '/page_switch_us/ {printf "%.2f ms", $2 / 1000}')"
rm -rf "$XDG_CONFIG_HOME"
