#!/usr/bin/env bash
# Builds the program (Release) and its Debian package; prints the package's path.
# Usage: scripts/package.sh [build folder] (default build/package)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/package}
bash scripts/deps.sh >&2
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DJEK_TESTS=OFF -DJEK_UNITY_LIBRARIES=16 >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target jekcfg >&2
(cd "$build" && cpack -G DEB >&2)
find "$build" -maxdepth 1 -name '*.deb' -printf '%T@ %p\n' | sort -rn | head -1 | cut -d' ' -f2-
