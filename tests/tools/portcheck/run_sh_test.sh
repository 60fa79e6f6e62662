#!/usr/bin/env bash
# scripts/run.sh's choice on a build tree of stand-ins: the real portcheck, fieldsim and bundle, and
# a configurator that only writes down what it was started with and whether its port is a terminal.
# Usage: run_sh_test.sh <source tree> <build tree> <scratch folder>
set -uo pipefail
src=$1
bin=$2
dir=$3/run-sh-$$
rm -rf "$dir"
fake=$dir/build/release
mkdir -p "$fake/app" "$fake/tools/portcheck" "$fake/tools/fieldsim" "$dir/user/JEK"
ln -s "$bin/tools/portcheck/portcheck" "$fake/tools/portcheck/portcheck"
ln -s "$bin/tools/fieldsim/fieldsim" "$fake/tools/fieldsim/fieldsim"
ln -s "$bin/app/jekcfgR.res" "$fake/app/jekcfgR.res"
cat >"$fake/app/jekcfg" <<'EOF'
#!/usr/bin/env bash
port=$(sed -n 's/^ComPort=//p' "$XDG_CONFIG_HOME/JEK/Configurator.conf" 2>/dev/null)
{
  echo "args $*"
  echo "config $XDG_CONFIG_HOME"
  echo "data ${XDG_DATA_HOME:-}"
  echo "port $port"
  if [ -c "$port" ]; then echo "terminal yes"; fi
  sed -n 's/^LanguageId=//p' "$XDG_CONFIG_HOME/JEK/Configurator.conf" 2>/dev/null | sed 's/^/language /'
} >"$STUB_RECORD"
exit 3
EOF
chmod +x "$fake/app/jekcfg"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_line() {  # <file> <line> <case>
  grep -qxF -- "$2" "$1" || { fail "$3: no line '$2' in $1:"; sed 's/^/    /' "$1"; }
}
user_conf=$dir/user/JEK/Configurator.conf
profile=$dir/build/demo-profile

# run_case <name> <sysfs root> <stored settings or -> [JEK_SIMULATOR value]
run_case() {
  local name=$1 sysfs=$2 stored=$3
  rm -f "$user_conf" "$dir/record" "$dir/out" "$dir/err"
  [ "$stored" != - ] && printf '%s' "$stored" >"$user_conf" && cp "$user_conf" "$dir/stored"
  local env=()
  if [ $# -ge 4 ]; then env+=(JEK_SIMULATOR="$4"); else env+=(-u JEK_SIMULATOR); fi
  env+=(JEK_RUN_BUILD="$fake" JEK_SYSFS_ROOT="$sysfs" XDG_CONFIG_HOME="$dir/user" XDG_DATA_HOME="$dir/userdata"
             STUB_RECORD="$dir/record")
  code=0
  env "${env[@]}" bash "$src/scripts/run.sh" -nosplash -start usbimport >"$dir/out" 2>"$dir/err" || code=$?
  [ "$stored" = - ] || cmp -s "$user_conf" "$dir/stored" || fail "$name: the user's settings changed"
}

# A demo run: the line first, the configurator on the simulator's terminal in the demo profile with the
# switches passed on, its exit code passed back, and the simulator gone (its link removed) at the end.
expect_demo() {  # <case> <scenario file> <why>
  local name=$1
  [ "$code" = 3 ] || fail "$name: exit code $code, not the program's 3"
  local first
  first=$(head -n1 "$dir/out")
  case $first in
    "JEK configurator: $3; trying it with the field simulator and $2 in the demo profile $profile "*) ;;
    *) fail "$name: first line '$first'" ;;
  esac
  expect_line "$dir/record" "args -nosplash -start usbimport" "$name"
  expect_line "$dir/record" "config $profile/config" "$name"
  expect_line "$dir/record" "data $profile/data" "$name"
  expect_line "$dir/record" "port $profile/fieldsim-tty" "$name"
  expect_line "$dir/record" "terminal yes" "$name"
  [ ! -e "$profile/fieldsim-tty" ] || fail "$name: the simulator still runs (its link is there)"
  return 0
}

# The program started as usual: the user's own settings, no simulator, no first line of ours.
expect_plain() {  # <case> <exit code>
  local name=$1
  [ "$code" = "$2" ] || fail "$name: exit code $code, not $2"
  [ ! -s "$dir/out" ] || { fail "$name: said something:"; cat "$dir/out"; }
  expect_line "$dir/record" "config $dir/user" "$name"
  expect_line "$dir/record" "data $dir/userdata" "$name"
  [ ! -e "$profile" ] || fail "$name: a demo profile was made"
}

nosys=$dir/no-sysfs
withInterface=$src/tests/fixtures/sysfs-ports

run_case "interface present" "$withInterface" $'[Values]\nComPort=auto\n'
expect_plain "interface present" 3

run_case "JEK_SIMULATOR=0 without an Interface" "$nosys" - 0
expect_plain "JEK_SIMULATOR=0" 3

run_case "no such scenario" "$nosys" - no-such-scenario
[ "$code" = 2 ] || fail "no such scenario: exit code $code"
grep -q "JEK_SIMULATOR=no-such-scenario names no scenario; the scenarios are:.* small " "$dir/err" ||
  { fail "no such scenario: message"; cat "$dir/err"; }
[ ! -e "$dir/record" ] || fail "no such scenario: the program was started"

run_case "auto without an Interface" "$nosys" -
expect_demo "auto without an Interface" small.json "no Interface is attached"
[ -e "$profile/fieldsim.log" ] || fail "auto: no simulator log"

# A stored port that is gone: the rest of the user's settings come along into the demo copy.
run_case "stored port gone" "$nosys" $'[Values]\nLanguageId=de\nComPort=ttyUSB3\n'
expect_demo "stored port gone" small.json "no Interface is attached and the stored port ttyUSB3 is not present"
expect_line "$dir/record" "language de" "stored port gone"

run_case "JEK_SIMULATOR=large" "$nosys" - large
expect_demo "JEK_SIMULATOR=large" large.json "no Interface is attached"

run_case "JEK_SIMULATOR as a file" "$nosys" - "$src/tools/fieldsim/scenarios/monitor.json"
expect_demo "JEK_SIMULATOR as a file" monitor.json "no Interface is attached"

rm -rf "$dir"
if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "run.sh: every case passed"
