#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs each; they print figures, they are not tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DJEK_TESTS=OFF -DJEK_BENCH=ON >/dev/null
cmake --build build/bench --parallel "$(nproc)"
for b in build/bench/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
echo "== shell start-up"
bash bench/shell_startup.sh build/bench
