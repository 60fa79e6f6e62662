#!/usr/bin/env bash
# Installs what is missing, builds the program (Release) and starts it.
# With no Interface attached (and the stored port "auto" or a port that is not there) it starts the
# field simulator with a scenario and the program in a demo profile under build/demo-profile/, whose
# settings are a copy of the user's with the simulator's port; the user's own settings stay as they
# are. JEK_SIMULATOR=<scenario> picks another scenario (a name in tools/fieldsim/scenarios or a file),
# JEK_SIMULATOR=0 never starts the simulator. JEK_RUN_BUILD=<build tree> uses that tree as it is
# (nothing installed or built), which the tests do with their Debug tree.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "${JEK_RUN_BUILD:-}" ]; then
  build=$(cd "$JEK_RUN_BUILD" && pwd)
else
  # The build talks on stderr, so the first line on stdout is this script's own word.
  {
    bash scripts/deps.sh
    # The libraries in batches of sixteen sources a compile: a first build on two cores takes about
    # 40 % less CPU (cmake/Unity.cmake); the test command's Release build is this one.
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DJEK_TESTS=OFF -DJEK_UNITY_LIBRARIES=16 >/dev/null
    cmake --build build/release --parallel "$(nproc)"
  } >&2
  build=$PWD/build/release
fi
program=$build/app/jekcfg

simulator=${JEK_SIMULATOR:-small}
if [ "$simulator" = 0 ]; then
  exec "$program" "$@"
fi
scenario=""
for candidate in "$simulator" "tools/fieldsim/scenarios/$simulator" "tools/fieldsim/scenarios/$simulator.json"; do
  if [ -f "$candidate" ]; then scenario=$(cd "$(dirname "$candidate")" && pwd)/$(basename "$candidate"); break; fi
done
if [ -z "$scenario" ]; then
  names=$(find tools/fieldsim/scenarios -maxdepth 1 -name '*.json' -printf '%f\n' | sed 's/\.json$//' | sort | paste -sd' ')
  echo "run.sh: JEK_SIMULATOR=$simulator names no scenario; the scenarios are: $names (or a file; 0 for none)" >&2
  exit 2
fi

verdict=$("$build/tools/portcheck/portcheck" --bundle "$build/app/jekcfgR.res" check)
case $verdict in
  none\ auto) why="no Interface is attached" ;;
  none\ gone\ *) why="no Interface is attached and the stored port ${verdict#none gone } is not present" ;;
  *) exec "$program" "$@" ;;
esac

profile=$(dirname "$build")/demo-profile
mkdir -p "$profile/config" "$profile/data"
link=$profile/fieldsim-tty
echo "JEK configurator: $why; trying it with the field simulator and $(basename "$scenario") in the demo profile $profile (your own settings stay as they are)."

"$build/tools/fieldsim/fieldsim" "$scenario" --link "$link" --log "$profile/fieldsim.log" \
  >"$profile/fieldsim.out" 2>"$profile/fieldsim.err" &
simulator_pid=$!
# shellcheck disable=SC2317  # called by the EXIT trap
stop_simulator() {
  kill "$simulator_pid" 2>/dev/null || true
  wait "$simulator_pid" 2>/dev/null || true
}
trap stop_simulator EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# It prints its terminal once it answers (at most a few seconds).
for _ in $(seq 100); do
  [ -s "$profile/fieldsim.out" ] && break
  if ! kill -0 "$simulator_pid" 2>/dev/null; then
    echo "run.sh: the field simulator did not start:" >&2
    cat "$profile/fieldsim.err" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$profile/fieldsim.out" ]; then
  echo "run.sh: the field simulator did not answer" >&2
  exit 1
fi

"$build/tools/portcheck/portcheck" --bundle "$build/app/jekcfgR.res" demo-settings "$profile/config" "$link"
code=0
XDG_CONFIG_HOME=$profile/config XDG_DATA_HOME=$profile/data "$program" "$@" || code=$?
exit "$code"
