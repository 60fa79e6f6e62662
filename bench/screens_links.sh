#!/usr/bin/env bash
# The push & link pages' benchmarks (bench_screens_links) with the program's bundle, forms and
# translations laid beside the bench program, as the program finds them beside itself.
# Usage: bench/screens_links.sh [build folder] (default build/bench), extra arguments to the bench.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
shift || true
rm -rf "$build/bench/forms" "$build/bench/Language"
cp -r "$build/app/forms" "$build/app/Language" "$build/bench/"
cp "$build/app/jekcfgR.res" "$build/bench/bench_screens_linksR.res"
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
"$build/bench/bench_screens_links" "$@"
