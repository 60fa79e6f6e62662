#!/usr/bin/env bash
# The program's Debian package: built with CPack, its fields and files as dpkg-deb shows them, its
# identity and version as the updater reads them, installed, started under Xvfb to the menu page,
# failing with exit code 1 on a damaged bundle, removed again.
# Usage: tests/package/package_test.sh <build folder>: packs that tree's program (CI: the Debug tree the
# tests ran on, so no second build of the program) and uses its package_identity checker.
# Installs into the system: needs root or password-less sudo; without, it says so and exits with 77
# (skipped), which the test command counts as a failure where it could have run.
set -euo pipefail
cd "$(dirname "$0")/../.."
tests_build=$(cd "$1" && pwd)
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if sudo -n true 2>/dev/null; then sudo_cmd=(sudo -n); else echo "package test skipped: needs root"; exit 77; fi
fi
fail() { echo "package test FAILED: $*"; exit 1; }

[ -x "$tests_build/app/jekcfg" ] || fail "no program in $tests_build (build it first)"
rm -f "$tests_build"/*.deb
(cd "$tests_build" && cpack -G DEB -D CPACK_JEK_DEB_XZ_LEVEL=0 >/dev/null) || fail "cpack failed"
deb=$(find "$tests_build" -maxdepth 1 -name '*.deb' -printf '%T@ %p\n' | sort -nr | head -1 | cut -d' ' -f2-)
tmp_entry=$(mktemp --suffix=.desktop)
[ -f "$deb" ] || fail "no package built"
echo "package: $deb"

info=$(dpkg-deb --info "$deb")
contents=$(dpkg-deb --contents "$deb")
for field in "Package: jek-configurator" "Version: [0-9]+\.[0-9]+\.[0-9]+\.[0-9]+-[0-9]+$" \
             "Jek-Internal-Name: [^;]+;[^;]+$" "Depends: .*libsdl2" "Section: " "Recommends: .*pkexec"; do
  grep -Eq "^ $field" <<<"$info" || fail "control field missing: $field"
done
for file in ./usr/lib/jek-configurator/jekcfg ./usr/lib/jek-configurator/jekcfgR.res \
            ./usr/lib/jek-configurator/forms/TMainForm.vgform ./usr/lib/jek-configurator/Language/model-names.xml \
            "./usr/bin/jekcfg -> ../lib/jek-configurator/jekcfg" ./usr/share/applications/jek-configurator.desktop \
            ./usr/share/icons/hicolor/scalable/apps/jek-configurator.svg ./usr/share/doc/jek-configurator/README.Debian \
            ./usr/share/doc/jek-configurator/copyright ./usr/share/doc/jek-configurator/changelog.Debian.gz \
            ./usr/share/man/man1/jekcfg.1.gz ./usr/lib/jek-configurator/jekcfg-install \
            ./usr/share/polkit-1/actions/com.jek.configurator.install.policy; do
  grep -Fq "$file" <<<"$contents" || fail "file missing: $file"
done
# The size the package declares is what its files take (within a few KiB of rounding).
declared=$(echo "$info" | sed -n 's/^ Installed-Size: //p')
counted=$(echo "$contents" | awk '{ if ($1 ~ /^[dl]/) n += 1; else n += int(($3 + 1023) / 1024) } END { print n }')
{ [ -n "$declared" ] && [ $((declared - counted)) -le 16 ] && [ $((counted - declared)) -le 16 ]; } \
  || fail "Installed-Size $declared KiB, files take $counted KiB"
# Description lines within 80 columns.
echo "$info" | awk '/^ Description:/ { on = 1 } on && length($0) > 81 { bad = 1 } END { exit bad }' \
  || fail "a description line is longer than 80 columns"
echo "fields and files: as expected"
# The desktop entry claims no file types and starts the program without a file argument.
entry=$tmp_entry
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/jek-configurator.desktop > "$entry"
grep -q '^MimeType=' "$entry" && fail "the desktop entry claims file types"
grep -qx 'Exec=jekcfg' "$entry" || fail "the desktop entry does not start plain jekcfg"
# A check that cannot run fails the test: scripts/deps.sh installs both tools.
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is missing (run scripts/deps.sh)"
desktop-file-validate "$entry" || fail "desktop-file-validate reports the entry"
echo "desktop entry: valid"
rm -f "$entry"
command -v lintian >/dev/null || fail "lintian is missing (run scripts/deps.sh)"
# The package's revision is the program's own (JEK_REVISION, 1 unless a release sets it).
lintian_rc=0
lintian_out=$(lintian --tag-display-limit 0 "$deb" 2>&1) || lintian_rc=$?
echo "$lintian_out" | grep '^E:' && fail "lintian reports errors"
# Exit code 1 is what lintian returns for tags it reports; anything else is lintian failing to run.
[ "$lintian_rc" -le 1 ] || { echo "$lintian_out"; fail "lintian could not check the package (exit code $lintian_rc)"; }
echo "lintian: no errors ($(echo "$lintian_out" | grep -c '^W:' || true) warnings)"

tmp=$(mktemp -d)
bundle_copy=$tmp/jekcfgR.res.orig
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  if [ -f "$bundle_copy" ]; then "${sudo_cmd[@]}" cp "$bundle_copy" /usr/lib/jek-configurator/jekcfgR.res || true; fi
  if dpkg-query -W -f='${Status}' jek-configurator 2>/dev/null | grep -q "ok installed"; then
    "${sudo_cmd[@]}" dpkg -r jek-configurator >/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "$deb" </dev/null >/dev/null \
  || fail "the package does not install"
echo "installed"
# The update's elevation runs the install helper the polkit action names, and nothing else.
[ -x /usr/lib/jek-configurator/jekcfg-install ] || fail "the install helper is not installed executable"
grep -q '"org.freedesktop.policykit.exec.path">/usr/lib/jek-configurator/jekcfg-install<' \
  /usr/share/polkit-1/actions/com.jek.configurator.install.policy || fail "the polkit action does not name the helper"
"$tests_build/tests/package/package_identity" "$deb" /usr/lib/jek-configurator/jekcfgR.res \
  || fail "the updater does not take the package for this program"

# A private display and a fresh user.
for n in $(seq 140 180); do
  [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=:$n
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  break
done
# A sanitizer build's program: its leaks are the tests' business; here the exit code is checked.
export ASAN_OPTIONS=detect_leaks=0
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_DATA_HOME=$tmp/home/.local/share XDG_RUNTIME_DIR=$tmp/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"

# Started from the menu's command, it reaches the menu page: the main window, 890 x 640, shown.
jekcfg -nosplash >"$tmp/run.log" 2>&1 &
pid=$!
win=$(timeout 300 xdotool search --sync --onlyvisible --name "^JEK.*Configurator$" | head -1) || true
[ -n "$win" ] || { cat "$tmp/run.log"; kill "$pid" 2>/dev/null; fail "no main window within 60 s"; }
geometry=$(xdotool getwindowgeometry "$win" | awk '/Geometry/ {print $2}')
[ "$geometry" = "890x640" ] || fail "main window is $geometry, not 890x640"
"$tests_build/tests/package/close_window" "$win" || fail "cannot ask the window to close"
code=0; timeout 120 tail --pid="$pid" -f /dev/null || fail "the program did not end on a close request"
wait "$pid" || code=$?
[ "$code" -eq 0 ] || { cat "$tmp/run.log"; fail "exit code $code after a close request"; }
echo "installed program: menu page shown, closed with exit code 0"

# A damaged bundle: the start-up error, shown in a message box and on stderr, then exit code 1.
"${sudo_cmd[@]}" cp /usr/lib/jek-configurator/jekcfgR.res "$bundle_copy"
head -c 300 "$bundle_copy" | "${sudo_cmd[@]}" tee /usr/lib/jek-configurator/jekcfgR.res >/dev/null
jekcfg -nosplash >"$tmp/damaged.log" 2>&1 &
pid=$!
# The error is a message on the main window; Enter takes its OK button.
win=$(timeout 300 xdotool search --sync --onlyvisible --name "^JEK.*Configurator$" | head -1) || true
[ -n "$win" ] || { cat "$tmp/damaged.log"; kill "$pid" 2>/dev/null; fail "no window within 60 s"; }
for _ in $(seq 240); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
  xdotool key Return 2>/dev/null || true
done
code=0; timeout 120 tail --pid="$pid" -f /dev/null || { kill -9 "$pid"; cat "$tmp/damaged.log"; fail "the error box did not close"; }
wait "$pid" || code=$?
[ "$code" -eq 1 ] || { cat "$tmp/damaged.log"; fail "exit code $code with a damaged bundle, not 1"; }
grep -q "resource bundle" "$tmp/damaged.log" || fail "no word of the bundle on stderr"
echo "damaged bundle: error message, exit code 1 ($(head -1 "$tmp/damaged.log"))"
"${sudo_cmd[@]}" cp "$bundle_copy" /usr/lib/jek-configurator/jekcfgR.res; rm -f "$bundle_copy"

# A software update as a user makes it: a newer package waits in the program's update store, Install
# on the settings page runs the install helper, whose package tool renames the new program over the
# running one; then the new version starts, from the file now at the program's path.
store=$(find "$XDG_DATA_HOME" -maxdepth 2 -type d -name swupdate | head -1)
[ -n "$store" ] || fail "the program made no update store under $XDG_DATA_HOME"
installed_version=$(dpkg-query -W -f '${Version}' jek-configurator)
newer_version=${installed_version%-*}-$((${installed_version##*-} + 1))
rm -rf "$tmp/newer" && dpkg-deb -R "$deb" "$tmp/newer"
sed -i "s/^Version: .*/Version: $newer_version/" "$tmp/newer/DEBIAN/control"
newer_deb=$store/jek-configurator_${newer_version}_amd64.deb
dpkg-deb --root-owner-group -Zgzip -z1 -b "$tmp/newer" "$newer_deb" >/dev/null || fail "cannot build the newer package"
printf '[%s]\nHash=%s\n' "$(basename "$newer_deb")" "$(md5sum < "$newer_deb" | cut -c1-32)" > "$store/contents.ini"
# An update service is configured (nothing listens there): the updater publishes what its store holds.
mkdir -p "$XDG_CONFIG_HOME/JEK"
printf '[Values]\nUpdateServer=https://127.0.0.1:1/\n' >> "$XDG_CONFIG_HOME/JEK/Configurator.conf"
jekcfg -nosplash -start softwarecfg >"$tmp/update.log" 2>&1 &
old_pid=$!
win=$(timeout 300 xdotool search --sync --onlyvisible --name "^JEK.*Configurator$" | head -1) || true
[ -n "$win" ] || { cat "$tmp/update.log"; kill "$old_pid" 2>/dev/null; fail "no window for the update within 60 s"; }
# Install (its row shows once the store is scanned), then Yes to the question (Return), until the
# program closes after the install; the window is 890 x 640 and the button stands at 374,257 in it.
for _ in $(seq 240); do
  kill -0 "$old_pid" 2>/dev/null || break
  xdotool mousemove --window "$win" 374 257 click 1 2>/dev/null || true
  sleep 0.5
  xdotool key Return 2>/dev/null || true
  sleep 0.5
done
if kill -0 "$old_pid" 2>/dev/null; then
  cat "$tmp/update.log"; kill "$old_pid"; fail "the program did not close after the update"
fi
code=0; wait "$old_pid" || code=$?
[ "$code" -eq 0 ] || { cat "$tmp/update.log"; fail "exit code $code after the update"; }
[ "$(dpkg-query -W -f '${Version}' jek-configurator)" = "$newer_version" ] \
  || { tail -20 "$store/swupdlog.txt" 2>/dev/null; fail "the update did not install $newer_version"; }
# The new version's main window (it starts with its splash screen, as from the menu's command).
new_win=""
for _ in $(seq 240); do
  for w in $(xdotool search --onlyvisible --name "^JEK.*Configurator$" 2>/dev/null); do
    p=$(xdotool getwindowpid "$w" 2>/dev/null) || continue
    geometry=$(xdotool getwindowgeometry "$w" 2>/dev/null | awk '/Geometry/ {print $2}')
    [ "$p" != "$old_pid" ] && [ "$geometry" = "890x640" ] && { new_win=$w; new_pid=$p; break; }
  done
  [ -n "$new_win" ] && break
  sleep 0.5
done
[ -n "$new_win" ] || { cat "$tmp/update.log"; tail -20 "$store/swupdlog.txt" 2>/dev/null; fail "the new version's window did not show after the update"; }
exe=$(readlink "/proc/$new_pid/exe")
[ "$exe" = /usr/lib/jek-configurator/jekcfg ] || fail "the restarted program runs $exe, not the installed file"
"$tests_build/tests/package/close_window" "$new_win" || fail "cannot ask the new version's window to close"
timeout 120 tail --pid="$new_pid" -f /dev/null || { kill "$new_pid"; fail "the new version did not end on a close request"; }
echo "update: $installed_version -> $newer_version installed through the helper, the new version's window shown"

"${sudo_cmd[@]}" dpkg -r jek-configurator >/dev/null || fail "the package does not remove"
{ [ ! -e /usr/lib/jek-configurator/jekcfg ] && [ ! -e /usr/bin/jekcfg ]; } || fail "files left after removal"
echo "removed: no files left"
echo "package test passed"
