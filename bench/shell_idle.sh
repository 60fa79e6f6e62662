#!/usr/bin/env bash
# Idle of the program with one page shown and nothing happening, through a private X server: each
# thread's CPU (the scheduler's run time) and wake-ups (its voluntary context switches) over the
# measured seconds, as a share of one core and per second; then, over a few more seconds under
# strace, what each thread sleeps in and with which time-outs, so that every wake-up can be named.
# Pages: menu (the program itself, -nosplash), module_sets or view (the idle probe over the field
# simulator with a scenario, default small).
# Usage: bench/shell_idle.sh [build folder] [page] [seconds] [scenario] (defaults build/bench, menu, 30).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/private_display.sh
build=${1:-build/bench}
page=${2:-menu}
seconds=${3:-30}
scenario=${4:-small}
started=""
simulator=""
program=""
start_private_display 181 210
work=$(mktemp -d)
cleanup() {
  if [ -n "$program" ]; then kill "$program" 2>/dev/null || true; fi
  if [ -n "$simulator" ]; then kill "$simulator" 2>/dev/null || true; fi
  if [ -n "$started" ]; then kill "$started" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

if [ "$page" = menu ]; then
  "$build/app/jekcfg" -nosplash >"$work/out" 2>&1 &
  program=$!
else
  # The probe finds its bundle, forms and translations beside itself.
  cp "$build/app/jekcfgR.res" "$build/bench/shell_idle_probeR.res"
  rm -rf "$build/bench/forms" "$build/bench/Language"
  cp -r "$build/app/forms" "$build/app/Language" "$build/bench/"
  file=tools/fieldsim/scenarios/$scenario.json
  "$build/tools/fieldsim/fieldsim" "$file" --link "$work/tty" --log "$work/fieldsim.log" >"$work/sim.out" 2>&1 &
  simulator=$!
  for _ in $(seq 100); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
  "$build/bench/shell_idle_probe" --page "$page" --scenario "$file" --port "$work/tty" >"$work/out" 2>&1 &
  program=$!
  for _ in $(seq 200); do grep -q shown "$work/out" 2>/dev/null && break; sleep 0.1; done
fi
sleep 5  # the start sequence's timers done, the first reads made

# thread id, name, run ns, voluntary switches, involuntary switches
sample() {
  for t in /proc/"$program"/task/*; do
    [ -r "$t/schedstat" ] || continue
    printf '%s %s %s %s %s\n' "${t##*/}" "$(tr ' ' '_' <"$t/comm")" "$(cut -d' ' -f1 "$t/schedstat")" \
      "$(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status")" \
      "$(awk '/^nonvoluntary_ctxt_switches/ {print $2}' "$t/status")"
  done
}
sample >"$work/a"
sleep "$seconds"
sample >"$work/b"
echo "page $page, $seconds s idle (pid $program):"
join <(sort "$work/a") <(sort "$work/b") | awk -v s="$seconds" '
  { cpu = ($7 - $3) / 1e9; wakes = $8 - $4; total_cpu += cpu; total_w += wakes
    printf "  thread %-7s %-16s cpu %8.3f ms = %6.3f %% of a core, wake-ups %6d = %7.2f/s\n", $1, $2, cpu * 1000, cpu / s * 100, wakes, wakes / s }
  END { printf "  all threads: %.3f %% of a core, %.2f wake-ups/s\n", total_cpu / s * 100, total_w / s }'

# What each thread sleeps in: ten seconds of its waiting calls with their time-outs (strace slows
# the program a little; the figures above are taken without it).
if command -v strace >/dev/null; then
  timeout -s INT 10 strace -f -qq -tt -p "$program" -o "$work/trace" \
    -e trace=poll,ppoll,select,pselect6,epoll_wait,epoll_pwait,futex,nanosleep,clock_nanosleep 2>/dev/null || true
  echo "waits over 10 s under strace (thread, call, time-out: count):"
  awk '{ tid = $1; call = $3; sub(/\(.*/, "", call); arg = ""
         if (call == "poll") { n = split($0, p, ", "); arg = p[n]; sub(/\).*/, "", arg) }
         else if (call ~ /nanosleep/) { match($0, /tv_sec=[0-9]+, tv_nsec=[0-9]+/); split(substr($0, RSTART, RLENGTH), q, /[=,]/)
                                        arg = sprintf("%d ms", q[2] * 1000 + int(q[4] / 1e6 + 0.5)) }
         else if (call == "futex") { arg = ($0 ~ /FUTEX_WAIT/) ? (($0 ~ /NULL/) ? "wait" : "wait with time-out") : "wake" }
         if (call != "" && $0 !~ /resumed>/) c[tid " " call " " arg]++ }
       END { for (k in c) printf "  %s: %d\n", k, c[k] }' "$work/trace" | sort -k1,1n -k4,4nr
  awk '{print $1}' "$work/trace" | sort -u | while read -r t; do
    printf '  thread %s is %s\n' "$t" "$(cat /proc/"$program"/task/"$t"/comm 2>/dev/null || echo gone)"
  done
fi
