#!/usr/bin/env bash
# The library's benchmarks beside their Qt 5 Widgets baselines: rounds of the two programs one after
# the other, each benchmark's CPU time per iteration, the median of the rounds, and the ratio
# library / Qt of the same benchmark name. Usage: bench/qt_pairs.sh [build folder] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
rounds=${2:-5}
pairs=("vg_lists qt_lists" "vg_memo_control qt_memo" "vg_grid qt_grid")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for pair in "${pairs[@]}"; do
  read -r mine theirs <<<"$pair"
  [ -x "$build/bench/bench_$theirs" ] || { echo "bench_$theirs not built (no Qt 5 Widgets): no $mine pairs"; continue; }
  for r in $(seq "$rounds"); do
    for b in "$mine" "$theirs"; do
      # Both sides run with the program's heap setting (its start sets a 32 MB top pad): without
      # it the C library hands each teardown's memory back and the next iteration faults it in
      # again, which times the heap rather than the widgets.
      GLIBC_TUNABLES=glibc.malloc.top_pad=33554432 JEK_BENCH_NO_MEMORY=1 QT_QPA_PLATFORM=offscreen "$build/bench/bench_$b" --benchmark_out="$tmp/out.csv" \
        --benchmark_out_format=csv >/dev/null 2>&1
      awk -F, -v r="$r" '$1 ~ /^"?[A-Za-z]/ && $4 != "" && $1 != "name" {gsub(/"/, "", $1); print r, $1, $4, $5}' \
        "$tmp/out.csv" >>"$tmp/$b"
    done
  done
  echo "== $mine against Qt (CPU ms per iteration, median of $rounds rounds; ratio = library / Qt)"
  python3 - "$tmp/$mine" "$tmp/$theirs" <<'PY'
import statistics, sys
def load(path):
    out = {}
    for line in open(path):
        r, name, cpu, unit = line.split()
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[unit]
        out.setdefault(name, []).append(float(cpu) * scale)
    return {k: statistics.median(v) for k, v in out.items()}
mine, theirs = load(sys.argv[1]), load(sys.argv[2])
for name, t in mine.items():
    for q, qt in sorted(theirs.items()):
        if q.endswith("/" + name):
            print(f"{name:<20} {t:9.3f}   {q.split('/')[0]:<12} {qt:9.3f}   ratio {t / qt:6.1f}")
PY
done
