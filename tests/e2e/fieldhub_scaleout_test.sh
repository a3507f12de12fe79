#!/usr/bin/env bash
# nginx balancing FastCGI over three bridges with the upstream configuration
# of bridge/README.md (taken from that file; the hosts become Unix sockets,
# three processes standing for three machines). The third bridge is started
# by socket activation on the first request that reaches it, as systemd does.
# Under load from two clients that check every answer (POSTs and GETs), one
# bridge is killed and brought back, another stopped and brought back: no
# client sees a failed or wrong answer, and nginx sends both of them requests
# again afterwards.
source "$LP_SOURCE_DIR/tests/e2e/fieldhub_bridge.sh"
cd "$FH_TMP"

sock() { echo "$FH_TMP/b$1.sock"; }
declare -A BRIDGE_PID BRIDGE_LOG

# start_bridge N: bridge N serving FastCGI on its socket, once it listens.
# It starts with a soft descriptor limit of 512, below what its 1,024
# connections need.
start_bridge() {
  local n=$1 log i
  log=b$n.$RANDOM.log
  (ulimit -Sn 512 && exec "$BRIDGE" serve --fastcgi "$(sock "$n")" --threads 2) 2>"$log" &
  BRIDGE_PID[$n]=$!
  BRIDGE_LOG[$n]=$log
  FH_PIDS+=("$!")
  for i in $(seq 100); do
    grep -q "serving FastCGI" "$log" && return 0
    sleep 0.05
  done
  fail "bridge $n did not start: $(cat "$log")"
}
start_bridge 1
start_bridge 2
# The bridge raised its soft limit to what the connections need, as far as the
# hard limit allows.
read -r soft hard < <(awk '/^Max open files/ { print $4, $5 }' "/proc/${BRIDGE_PID[1]}/limits")
if [ "$hard" = unlimited ] || [ "$hard" -ge 1028 ]; then
  [ "$soft" -ge 1028 ] || fail "the descriptor limit stayed at $soft"
fi
# The service manager's part: it holds the socket and starts the bridge on
# the first connection, passing the socket on.
systemd-socket-activate -l "$(sock 3)" -E AUTOMATION_REGISTRY \
  "$BRIDGE" serve --fastcgi activated --threads 2 2>b3.log &
FH_PIDS+=("$!")
for i in $(seq 100); do [ -S "$(sock 3)" ] && break; sleep 0.05; done
[ -S "$(sock 3)" ] || fail "no activation socket: $(cat b3.log)"

readme_block fastcgi-upstream >upstream.conf
for n in 1 2 3; do sed -i "s|bridge-$n.internal:9000|unix:$(sock "$n")|" upstream.conf; done
grep -q "unix:$(sock 3)" upstream.conf || fail "no upstream configuration in bridge/README.md"
! grep -q '\.internal' upstream.conf || fail "a host name was left in: $(cat upstream.conf)"

nginx_with upstream.conf "$FH_TMP/access.log"
base=$NGINX_BASE
fh_check_calls "$base"

# load METHOD PATH OUT: a bounded wrk run in the background that checks every
# answer against the page of name=John+Smith&age=42. An answer may take
# seconds on a loaded machine with the sanitizer build (wrk's own limit is
# 2 s); a request left without an answer still counts as a socket error.
printf 'name=John+Smith&age=42' >form
fh_page 'name: John Smith' 'age: 42' >expected
load() {
  BENCH_METHOD=$1 BENCH_PATH=$2 BENCH_FORM=form BENCH_EXPECTED=expected \
    wrk -t1 -c6 -d8s --timeout 20s -s "$LP_SOURCE_DIR/bench/bridge/check.lua" "$base" >"$3" 2>&1 &
  LOAD_PIDS+=("$!")
}
LOAD_PIDS=()
load POST /fieldhub.routines/DoPost post.out
load GET /fieldhub.routines/DoGet get.out
sleep 2
# A host that dies: in-flight requests break, nginx sends them to the others.
kill -KILL "${BRIDGE_PID[1]}"
wait "${BRIDGE_PID[1]}" 2>/dev/null || true
sleep 1
start_bridge 1
sleep 1
# A host that is stopped: it finishes what it started, then leaves.
fh_stop "${BRIDGE_PID[2]}" "${BRIDGE_LOG[2]}"
sleep 1
start_bridge 2
for pid in "${LOAD_PIDS[@]}"; do wait "$pid" || fail "wrk failed: $(cat post.out get.out)"; done
for out in post.out get.out; do
  grep -q -e 'Non-2xx' -e 'Socket errors' "$out" && fail "a client saw a failure: $(cat "$out")"
  grep -q '^checked [1-9][0-9]* wrong 0$' "$out" || fail "wrong answers: $(cat "$out")"
done
grep -q "serving FastCGI on the socket the service manager passed" b3.log ||
  fail "bridge 3 was not socket-activated: $(cat b3.log)"
# Requests reached the dying bridge and went elsewhere (nginx logs the retry).
grep -q "unix:$(sock 1), " "$FH_TMP/access.log" ||
  grep -q "$(sock 1)" "$NGINX_DIR/logs/error.log" || fail "the killed bridge failed no request"

# Back in the rotation: once nginx tries the two again (after fail_timeout),
# each of the three answers requests on its own.
back=
for attempt in $(seq 40); do
  mark=$(wc -l <"$FH_TMP/access.log")
  for i in $(seq 6); do
    expect_eq "request after the restarts" 200 "$(status GET "$base/fieldhub.routines/DoGet?name=John+Smith&age=42")"
    cmp -s body expected || fail "answer after the restarts: $(head -c 300 body)"
  done
  tail -n +$((mark + 1)) "$FH_TMP/access.log" >recent
  back=yes
  for n in 1 2 3; do grep -qx "unix:$(sock "$n") 200" recent || back=; done
  [ -n "$back" ] && break
  sleep 0.5
done
[ -n "$back" ] || fail "a restarted bridge did not come back: $(cat recent)"
echo PASS
