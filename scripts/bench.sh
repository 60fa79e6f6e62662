#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs each; they print figures, they are not tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# The Qt 5 Widgets baselines (bench/qt_*.cpp) are built where Qt is present; only the benchmarks
# install it, the program and the tests never use it.
if ! dpkg-query -W -f='${db:Status-Status}' qtbase5-dev 2>/dev/null | grep -q '^installed$'; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends qtbase5-dev >/dev/null ||
    echo "qtbase5-dev could not be installed: no Qt pairs"
fi
build=${JEK_BENCH_BUILD:-build/bench}  # another Release tree may be named
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DJEK_TESTS=OFF -DJEK_BENCH=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  case "$b" in */bench_qt_*) continue ;; esac  # run in pairs below
  name=$(basename "$b")
  echo "== $name"
  # A benchmark that needs the program's files beside it has a script that lays them there.
  if [ -f "bench/${name#bench_}.sh" ]; then
    bash "bench/${name#bench_}.sh" "$build" "$@"
  else
    "$b" "$@"
  fi
done
echo "== shell start-up"
bash bench/shell_startup.sh "$build"
if [ -x "$build"/bench/shell_input_latency ]; then
  echo "== key to pixels on the menu page"
  bash bench/shell_input_latency.sh "$build"
fi
echo "== the library against Qt 5 Widgets"
bash bench/qt_pairs.sh "$build"
