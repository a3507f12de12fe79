#!/usr/bin/env bash
# nginx on loopback in front of autobridge, in the three configurations that
# bridge/README.md gives (taken from that file, only ports and the socket path
# changed): as an HTTP reverse proxy, over FastCGI on TCP and over FastCGI on a
# Unix socket. Each answers like direct HTTP. Over FastCGI, idle and slow
# connections straight to the bridge's socket neither block requests through
# nginx nor stay open past the bridge's timeout.
source "$LP_SOURCE_DIR/tests/e2e/fieldhub_bridge.sh"
cd "$FH_TMP"

# check_site BASE: what a client of nginx gets, the same for every configuration.
check_site() {
  local base=$1
  expect_eq "form page" 200 "$(status GET "$base/")"
  expect_contains "form" "$(cat body)" 'accept-charset="windows-1252"'
  fh_check_calls "$base"
  # A valid HTTP/1.0 request needs no Host; nginx must still pass it on whole.
  expect_eq "HTTP/1.0 without Host" 200 \
    "$(status GET "$base/fieldhub.routines/DoGet?name=John+Smith&age=42" --http1.0 -H 'Host:')"
  cmp -s body john.page || fail "HTTP/1.0 body: $(head -c 300 body)"
  expect_eq "unknown class" 404 "$(status GET "$base/fieldhub.nothing/DoGet")"
  expect_eq "unknown method" 404 "$(status GET "$base/fieldhub.routines/Nothing")"
  expect_eq "text body" 415 "$(status POST "$base/fieldhub.routines/DoPost" -H 'Content-Type: text/plain' -d a=1)"
  expect_eq "body over 1 MiB" 413 "$(status POST "$base/fieldhub.routines/DoPost" -H "Content-Type: $FORM" --data-binary @big)"
  expect_eq "overflow" 500 "$(status POST "$base/fieldhub.routines/DoPost" -H "Content-Type: $FORM" --data-binary @long)"
  expect_eq "500 reason" "The call failed." "$(cat body)"
  fh_check_parallel "$base"
}

head -c $((1024 * 1024 + 1)) /dev/zero | tr '\0' a >big
head -c 32767 /dev/zero | tr '\0' x >long

# 1. HTTP reverse proxy (all from nginx's address: no per-address share).
fh_serve --threads 4 --per-address 0
readme_block http-proxy | sed "s/127.0.0.1:8080;/127.0.0.1:$FH_PORT;/" >proxy.conf
grep -q "127.0.0.1:$FH_PORT" proxy.conf || fail "no proxy configuration in bridge/README.md"
nginx_with proxy.conf
check_site "$NGINX_BASE"
kill "$NGINX_PID"
fh_stop "$FH_PID" "$FH_LOG"

# 2. FastCGI on TCP, with a short timeout for the idle and slow connections below.
start_bridge() {
  "$BRIDGE" serve --fastcgi "127.0.0.1:$1" --threads 4 --timeout 2 2>fastcgi.log &
}
fh_launch "autobridge --fastcgi" start_bridge fh_port_open fastcgi.log
fport=$FH_LAUNCH_PORT
bridge_pid=$FH_LAUNCH_PID
readme_block fastcgi-tcp | sed "s/127.0.0.1:9000;/127.0.0.1:$fport;/" >fastcgi-tcp.conf
grep -q "127.0.0.1:$fport" fastcgi-tcp.conf || fail "no FastCGI configuration in bridge/README.md"
nginx_with fastcgi-tcp.conf
check_site "$NGINX_BASE"

# Twice as many idle connections as the bridge has threads, and as many that
# sent the first bytes of a request and stopped: requests through nginx are
# still answered, and the bridge closes every one of them after its timeout.
idle=()
for i in $(seq 8); do
  exec {fd}<>"/dev/tcp/127.0.0.1/$fport"
  idle+=("$fd")
  exec {fd}<>"/dev/tcp/127.0.0.1/$fport"
  printf '\001\001\000\001\000\010\000\000\000\001' >&"$fd"
  idle+=("$fd")
done
expect_eq "answered beside idle connections" 200 \
  "$(status GET "$NGINX_BASE/fieldhub.routines/DoGet?a=1" --max-time 10)"
for fd in "${idle[@]}"; do
  timeout 10 cat <&"$fd" >/dev/null || fail "a FastCGI connection stayed open past the timeout"
  exec {fd}<&-
done
kill "$NGINX_PID"
fh_stop "$bridge_pid" fastcgi.log

# 3. FastCGI on a Unix socket.
socket=$FH_TMP/run/fastcgi.sock
mkdir -p "$FH_TMP/run"
"$BRIDGE" serve --fastcgi "$socket" --threads 4 2>unix.log &
unix_pid=$!
FH_PIDS+=("$unix_pid")
for i in $(seq 100); do [ -S "$socket" ] && break; sleep 0.05; done
[ -S "$socket" ] || fail "no socket at $socket: $(cat unix.log)"
readme_block fastcgi-unix | sed "s|unix:/run/autobridge/fastcgi.sock;|unix:$socket;|" >fastcgi-unix.conf
grep -q "unix:$socket" fastcgi-unix.conf || fail "no Unix socket configuration in bridge/README.md"
nginx_with fastcgi-unix.conf
check_site "$NGINX_BASE"
kill "$NGINX_PID"
fh_stop "$unix_pid" unix.log
[ ! -e "$socket" ] || fail "the socket file was left behind"

# A file that is not a socket is never replaced.
echo keep >"$FH_TMP/run/plain"
if "$BRIDGE" serve --fastcgi "$FH_TMP/run/plain" 2>plain.log; then fail "served over a plain file"; fi
expect_eq "plain file kept" keep "$(cat "$FH_TMP/run/plain")"
echo PASS
