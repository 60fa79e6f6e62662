#!/usr/bin/env bash
# Start-up of the program to its shown menu page (-nosplash) as a ratio to a minimal SDL program that
# opens one window and presents one Cairo frame and to a minimal Qt 5 window with a label (where Qt is
# installed), all measured here on the same display, taking turns; memory once
# the menu is shown; a page switch; a walk through the offline pages twice with a 192-module project
# and a walk through the pages that need a field twice against the field simulator's large
# installation (each switch against a switch to a plain scene, the memory after the second walk
# against the first); start-up with that project against none. Each figure is the median of
# JEK_STARTUP_ROUNDS runs (3 by default; start-up times of JEK_STARTUP_RUNS, 7 by default).
# JEK_STARTUP_ONLY=1 stops after the start-up figures.
# Usage: bench/shell_startup.sh [build folder] (default build/bench).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/private_display.sh
build=${1:-build/bench}
probe=$build/bench/shell_startup_probe
base=$build/bench/shell_baseline_window
qt=$build/bench/shell_qt_window  # built where Qt 5 Widgets is installed (scripts/bench.sh)
sim=$build/tools/fieldsim/fieldsim
rounds=${JEK_STARTUP_ROUNDS:-3}
started=""
simpid=""
work=$(mktemp -d)
cleanup() {
  [ -n "$simpid" ] && kill "$simpid" 2>/dev/null && wait "$simpid" 2>/dev/null
  [ -n "$started" ] && kill "$started" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  start_private_display 90 120
fi
# The program finds its bundle, forms and translations beside itself.
cp "$build/app/jekcfgR.res" "$build/bench/" 2>/dev/null || true
rm -rf "$build/bench/forms" "$build/bench/Language"
cp -r "$build/app/forms" "$build/app/Language" "$build/bench/"
mv -f "$build/bench/jekcfgR.res" "$build/bench/shell_startup_probeR.res"
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME"
runs=${JEK_STARTUP_RUNS:-7}
time_ms() { local s e; s=$(date +%s%N); "$@" >/dev/null 2>&1; e=$(date +%s%N); echo $(( (e - s) / 1000000 )); }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# The median over the rounds of every "key [name ...] value" line of the probe's outputs (the files
# given), in the order the keys first come.
medians() { awk '{k = $1; for (i = 2; i < NF; ++i) k = k " " $i; if (!(k in n)) order[++keys] = k; v[k, ++n[k]] = $NF}
  END {for (j = 1; j <= keys; ++j) {k = order[j]; m = n[k]; for (a = 1; a <= m; ++a) s[a] = v[k, a] + 0
    for (a = 2; a <= m; ++a) for (b = a; b > 1 && s[b - 1] > s[b]; --b) {t = s[b]; s[b] = s[b - 1]; s[b - 1] = t}
    print k " " s[int((m + 1) / 2)]}}' "$@"; }
"$base" >/dev/null 2>&1; "$probe" --shown-only >/dev/null 2>&1  # warm the caches
if [ -x "$qt" ]; then QT_QPA_PLATFORM=xcb "$qt" >/dev/null 2>&1 || true; fi
# The programs take turns, run by run, so that a change of load touches each alike.
: >"$work/t.base"; : >"$work/t.probe"; : >"$work/t.qt"
for _ in $(seq "$runs"); do
  time_ms "$base" >>"$work/t.base"
  time_ms "$probe" --shown-only >>"$work/t.probe"
  if [ -x "$qt" ]; then QT_QPA_PLATFORM=xcb time_ms "$qt" >>"$work/t.qt"; fi
done
b=$(median <"$work/t.base")
p=$(median <"$work/t.probe")
if [ "${JEK_STARTUP_ONLY:-0}" = 1 ]; then
  echo "start-up to the shown menu, each run: $(tr '\n' ' ' <"$work/t.probe"); minimal window: $(tr '\n' ' ' <"$work/t.base")"
  echo "start-up to the shown menu: ${p} ms; minimal window with one Cairo frame: ${b} ms; ratio $(awk -v p="$p" -v b="$b" 'BEGIN {printf "%.2f", p / (b > 0 ? b : 1)}')"
  exit 0
fi
project=$work/project.xml
"$probe" --write-project "$project" | awk '/project_modules/ {print "project written: " $2 " modules"}'
for r in $(seq "$rounds"); do "$probe" -xml "$project" >"$work/offline.$r"; done
out=$(medians "$work"/offline.*)
echo "rounds: $rounds"
echo "start-up to the shown menu: ${p} ms; minimal window with one Cairo frame: ${b} ms; ratio $(awk -v p="$p" -v b="$b" 'BEGIN {printf "%.2f", p / (b > 0 ? b : 1)}')"
if [ -s "$work/t.qt" ]; then
  q=$(median <"$work/t.qt")
  echo "start-up to the shown menu: ${p} ms; minimal Qt 5 window with a label to its first frame: ${q} ms; ratio $(awk -v p="$p" -v q="$q" 'BEGIN {printf "%.2f", p / (q > 0 ? q : 1)}')"
else
  echo "no Qt 5 window pair: $qt not built (Qt 5 Widgets not installed)"
fi
echo "memory once shown ($(echo "$out" | awk '/shown_modules/ {print $2}') modules loaded): $(echo "$out" | awk '/shown_rss_kb/ {printf "%.1f MB", $2 / 1024}')"
echo "page switch to a plain scene (show, draw, present): $(echo "$out" | awk '/page_switch_us/ {printf "%.2f ms", $2 / 1000}')"
# Each switch of a walk through the program's pages with the 192-module project (the second walk),
# as a ratio to the switch to a plain scene above; the memory after a second walk against the first
# (goal: no growth).
echo "$out" | awk '/page_switch_us/ {base = $2} /walk_switch_us/ {printf "switch to %s: %.2f ms, ratio %.2f\n", $2, $3 / 1000, $3 / (base > 0 ? base : 1)}'
memory() {  # the memory after the first walk and the second: resident, and held on the heap
  awk -v key="$1" -v what="$2" '$1 == key "_rss_kb" && $2 == 1 {a = $3} $1 == key "_rss_kb" && $2 == 2 {b = $3}
    $1 == key "_heap_kb" && $2 == 1 {c = $3} $1 == key "_heap_kb" && $2 == 2 {d = $3}
    END {printf "memory after the first %s: %.1f MB, after the second: %.1f MB, ratio %.3f; held on the heap %.1f MB, %.1f MB, ratio %.3f\n",
      what, a / 1024, b / 1024, b / (a > 0 ? a : 1), c / 1024, d / 1024, d / (c > 0 ? c : 1)}'
}
echo "$out" | memory walk walk

# The pages that need a field, against the simulator's large installation (32 sets, the Interface at
# 100, three links) with every rotary switch at its device's address, so that every read finds the
# same table and each walk reads the field as the first did.
if [ -x "$sim" ] && command -v jq >/dev/null; then
  jq '.interface.rotary = .interface.address | .modules |= map(.rotary = .group)' \
    tools/fieldsim/scenarios/large.json >"$work/large.json"
  for r in $(seq "$rounds"); do
    # A fresh simulator each round: the walk's writes do not carry into the next.
    "$sim" "$work/large.json" --link "$work/ttyFIELD" >/dev/null &
    simpid=$!
    for _ in $(seq 100); do [ -e "$work/ttyFIELD" ] && break; sleep 0.05; done
    if ! "$probe" --field "$work/ttyFIELD" >"$work/field.$r" 2>"$work/field-err.$r"; then
      echo "field walk, round $r, failed:"; sed 's/^/  /' "$work/field-err.$r"; cat "$work/field.$r"
      exit 1
    fi
    kill "$simpid"; wait "$simpid" 2>/dev/null || true
    simpid=""
  done
  field=$(medians "$work"/field.*)
  echo "field walk (large.json), first walk and second, each switch from the press to the page drawn with its jobs done:"
  echo "$field" | awk -v base="$(echo "$out" | awk '/page_switch_us/ {print $2}')" '
    /field_switch_us 1/ {first[$3] = $4; order[++n] = $3}
    /field_switch_us 2/ {second[$3] = $4}
    END {for (i = 1; i <= n; ++i) {k = order[i]; printf "  %s: %.2f ms, %.2f ms; ratio to a plain page %.2f, %.2f\n", k,
      first[k] / 1000, second[k] / 1000, first[k] / (base > 0 ? base : 1), second[k] / (base > 0 ? base : 1)}}'
  echo "$field" | memory field "field walk"
else
  echo "field walk skipped: no $sim or no jq"
fi

# Start-up to the menu with the 192-module project given by -xml against none (the median above).
"$probe" --shown-only -xml "$project" >/dev/null 2>&1
f=$(for _ in $(seq "$runs"); do time_ms "$probe" --shown-only -xml "$project"; done | median)
echo "start-up to the menu with the 192-module project: ${f} ms; with none: ${p} ms; ratio $(awk -v f="$f" -v p="$p" 'BEGIN {printf "%.2f", f / (p > 0 ? p : 1)}')"
