#!/usr/bin/env bash
# Start-up of the program to its shown menu page (-nosplash) as a ratio to a minimal SDL program that
# opens one window and presents one Cairo frame, both measured here on the same display; memory once
# the menu is shown; a page switch; a walk through the pages twice with a 192-module project (each
# switch, the memory after each walk); start-up with that project against none. Usage: bench/shell_startup.sh [build folder] (default build/bench).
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
project=$(mktemp --suffix=.xml)
"$probe" --write-project "$project" | awk '/project_modules/ {print "project written: " $2 " modules"}'
out=$("$probe" -xml "$project")
echo "start-up to the shown menu: ${p} ms; minimal window with one Cairo frame: ${b} ms; ratio $(awk -v p="$p" -v b="$b" 'BEGIN {printf "%.2f", p / (b > 0 ? b : 1)}')"
echo "memory once shown ($(echo "$out" | awk '/shown_modules/ {print $2}') modules loaded): $(echo "$out" | awk '/shown_rss_kb/ {printf "%.1f MB", $2 / 1024}')"
echo "page switch to a plain scene (show, draw, present): $(echo "$out" | awk '/page_switch_us/ {printf "%.2f ms", $2 / 1000}')"
# Each switch of a walk through the program's pages with the 192-module project (the second walk),
# as a ratio to the switch to a plain scene above; the memory after a second walk against the first
# (goal: no growth).
echo "$out" | awk '/page_switch_us/ {base = $2} /walk_switch_us/ {printf "switch to %s: %.2f ms, ratio %.2f\n", $2, $3 / 1000, $3 / (base > 0 ? base : 1)}'
echo "$out" | awk '/walk_rss_kb 1/ {a = $3} /walk_rss_kb 2/ {b = $3} END {printf "memory after the first walk: %.1f MB, after the second: %.1f MB, ratio %.3f\n", a / 1024, b / 1024, b / (a > 0 ? a : 1)}'
# Start-up to the menu with the 192-module project given by -xml against none (the median above).
"$probe" --shown-only -xml "$project" >/dev/null 2>&1
f=$(for _ in $(seq $runs); do time_ms "$probe" --shown-only -xml "$project"; done | median)
echo "start-up to the menu with the 192-module project: ${f} ms; with none: ${p} ms; ratio $(awk -v f="$f" -v p="$p" 'BEGIN {printf "%.2f", f / (p > 0 ? p : 1)}')"
rm -f "$project"
rm -rf "$XDG_CONFIG_HOME"
