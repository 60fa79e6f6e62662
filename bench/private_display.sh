# shellcheck shell=bash
# Sourced by the bench scripts. start_private_display FIRST LAST: starts Xvfb on the first free display
# number of that range (each script has its own, so benches can run side by side), exports DISPLAY and
# sets started to the server's pid (left empty when every number was taken).
start_private_display() {
  local n
  for n in $(seq "$1" "$2"); do
    [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    # shellcheck disable=SC2034  # the sourcing script reads it
    started=$!
    export DISPLAY=:$n
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    break
  done
}
