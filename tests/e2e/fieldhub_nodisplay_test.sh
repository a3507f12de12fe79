#!/usr/bin/env bash
# `autobridge debug` with DISPLAY naming an X display that nothing answers:
# the library cannot show its boxes, says so once on standard error, and
# every request is answered as usual; the process neither aborts nor hangs.
source "$LP_SOURCE_DIR/tests/e2e/fieldhub_bridge.sh"
cd "$FH_TMP"

# A display number with no server behind it.
display=
for n in $(seq 900 999); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && ! fh_port_open $((6000 + n)); then display=:$n; break; fi
done
[ -n "$display" ] || fail "no free display number"

env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" AUTOBRIDGE_LISTEN=127.0.0.1:0 \
  "$BRIDGE" debug 2>debug.log &
pid=$!
FH_PIDS+=("$pid")
fh_wait_serving "$pid" debug.log
port=$FH_PORT
base=http://127.0.0.1:$port

fh_check_calls "$base"
fh_page 'a: 1' >expected
for i in 1 2 3; do
  expect_eq "call $i" 200 "$(status POST "$base/fieldhub.routines/DoPost" --max-time 10 \
    -H "Content-Type: $FORM" --data-binary 'a=1')"
  cmp -s body expected || fail "call $i: $(head -c 300 body)"
done
kill -0 "$pid" 2>/dev/null || fail "autobridge debug ended: $(cat debug.log)"
expect_eq "messages about the display" 1 "$(grep -c '^fieldhub: debug mode shows no windows: ' debug.log)"
expect_contains "the message names the display" "$(cat debug.log)" "$display"
fh_stop "$pid" debug.log
echo PASS
