#!/usr/bin/env bash
# `autobridge debug` under a real X display: the library sees debug mode, shows
# its debug window, and a call over HTTP waits in its two message boxes until
# the user closes them, then answers as usual. The command line must be the
# bare word "debug", so the address (port 0: the system picks a free one) comes
# from AUTOBRIDGE_LISTEN. A stop request while a box is open waits the grace
# period for the call, then ends the process all the same, with status 3, and
# the waiting client sees its connection closed. Every curl has a time limit,
# so a bridge that hangs fails the test instead of holding it.
source "$LP_SOURCE_DIR/tests/e2e/fieldhub_bridge.sh"
source "$LP_SOURCE_DIR/scripts/xsession.sh"
cd "$FH_TMP"
lp_start_x
trap 'fh_cleanup; lp_stop_x' EXIT

# start_debug LOG: starts `autobridge debug` on a free port with its standard
# error in LOG and sets pid and port.
# Two sanitizer options are off for this one process, both for system
# libraries that Qt's X11 platform loads: strict string checks flag
# libxkbcommon-x11's bounded strndup of an unterminated buffer (a false
# report), and with the library's own GUI thread parked at exit LeakSanitizer's
# thread-stopping tracer crashes before it can check anything. Every other
# check stays on.
start_debug() {
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:strict_string_checks=0" \
    AUTOBRIDGE_LISTEN=127.0.0.1:0 "$BRIDGE" debug 2>"$1" &
  pid=$!
  FH_PIDS+=("$pid")
  fh_wait_serving "$pid" "$1"
  port=$FH_PORT
}

# post_call: posts a=1 to DoPost in the background (its status in ./code, its
# page in ./page, curl's own errors in ./curl.err) and sets client.
post_call() {
  curl -sS --max-time 120 -o page -w '%{http_code}' -H "Content-Type: $FORM" \
    --data-binary 'a=1' "http://127.0.0.1:$port/fieldhub.routines/DoPost" >code 2>curl.err &
  client=$!
}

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

start_debug debug.log
post_call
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

# Stopped while the first box is open: the box is never answered, so after the
# grace period (5 seconds by default) the process ends anyway and says so. The
# wait is bounded at three times that.
start_debug stop.log
post_call
box_other_than >/dev/null || fail "no message box for the call before the stop"
kill -TERM "$pid"
for _ in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$pid" 2>/dev/null && fail "still running 15 s after SIGTERM: $(cat stop.log)"
rc=0
wait "$pid" || rc=$?
expect_eq "exit status after a stop with a box open" 3 "$rc"
grep -qx 'autobridge: stopping with 1 call still running' stop.log ||
  fail "no line about the running call: $(cat stop.log)"
# The connection was closed with no answer: curl reports an empty reply (52,
# or 56 for a reset) and no status. A time-out (28) would mean the client was
# left hanging.
rc=0
wait "$client" || rc=$?
case "$rc" in 52 | 56) ;; *) fail "curl ended with $rc for the cut-off call: $(cat curl.err)" ;; esac
expect_eq "status of the cut-off call" 000 "$(cat code)"
echo PASS
