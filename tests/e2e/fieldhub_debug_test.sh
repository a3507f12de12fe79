#!/usr/bin/env bash
# `autobridge debug` under a real X display: the library sees debug mode, shows
# its debug window, and a call over HTTP waits in its two message boxes until
# the user closes them, then answers as usual. The command line must be the
# bare word "debug", so the address (port 0: the system picks a free one) comes
# from AUTOBRIDGE_LISTEN.
source "$LP_SOURCE_DIR/tests/e2e/fieldhub_bridge.sh"
source "$LP_SOURCE_DIR/scripts/xsession.sh"
cd "$FH_TMP"
lp_start_x
trap 'fh_cleanup; lp_stop_x' EXIT

# Two sanitizer options are off for this one process, both for system
# libraries that Qt's X11 platform loads: strict string checks flag
# libxkbcommon-x11's bounded strndup of an unterminated buffer (a false
# report), and with the library's own GUI thread parked at exit LeakSanitizer's
# thread-stopping tracer crashes before it can check anything. Every other
# check stays on.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:strict_string_checks=0" \
  AUTOBRIDGE_LISTEN=127.0.0.1:0 "$BRIDGE" debug 2>debug.log &
pid=$!
FH_PIDS+=("$pid")
fh_wait_serving "$pid" debug.log
port=$FH_PORT

# box_other_than ID...: waits for a visible window of autobridge that is not
# the debug window and not one of ID..., and prints it.
box_other_than() {
  local i w name known
  for i in $(seq 200); do
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      name=$(xdotool getwindowname "$w" 2>/dev/null || true)
      [ "$name" = "Debug Server" ] && continue
      known=0
      for k in "$@"; do [ "$w" = "$k" ] && known=1; done
      [ "$known" -eq 0 ] && { echo "$w"; return 0; }
    done
    sleep 0.05
  done
  return 1
}

# close_box WINDOW: presses OK (Return) in the box; retried, since a window
# manager still starting under load may refuse activation at first.
close_box() {
  local i
  for i in $(seq 50); do
    if xdotool windowactivate --sync "$1" >/dev/null 2>&1; then
      xdotool key Return
      return 0
    fi
    sleep 0.1
  done
  fail "cannot activate message box $1"
}

curl -sS -o page -w '%{http_code}' -H 'Content-Type: application/x-www-form-urlencoded' \
  --data-binary 'a=1' "http://127.0.0.1:$port/fieldhub.routines/DoPost" >code &
client=$!

first=$(box_other_than) || fail "no message box for the call"
xdotool search --onlyvisible --pid "$pid" --name '^Debug Server$' >/dev/null ||
  fail "the debug window is not shown"
sleep 0.3
kill -0 "$client" 2>/dev/null || fail "the call answered before its message box was closed"
close_box "$first"

second=$(box_other_than "$first") || fail "no second message box"
sleep 0.3
kill -0 "$client" 2>/dev/null || fail "the call answered before the second box was closed"
close_box "$second"

wait "$client" || fail "the call failed"
expect_eq "status" 200 "$(cat code)"
fh_page 'a: 1' >expected
cmp -s page expected || fail "page: $(head -c 300 page)"
fh_stop "$pid" debug.log
echo PASS
