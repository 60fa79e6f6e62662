#!/usr/bin/env bash
# Installs what is missing, builds the program (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DJEK_TESTS=OFF >/dev/null
cmake --build build/release --parallel "$(nproc)"
exec build/release/app/jekcfg "$@"
