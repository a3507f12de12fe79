# Sourced by the fieldhub_*_test.sh scripts: a private automation registry with
# libfieldhub.so registered in it, autobridge started on a free port, and a
# trap that stops every process the test started (by pid) and removes its files.
# Also the checks the web-server tests share: `status` for one request, the
# GET/POST calls and 32 clients at once through a given base URL, the nginx
# blocks of bridge/README.md, and nginx started on a free port with one of them.
set -euo pipefail

: "${LP_BUILD_DIR:?run through ctest (LP_BUILD_DIR)}"
: "${LP_SOURCE_DIR:?run through ctest (LP_SOURCE_DIR)}"
BRIDGE=$LP_BUILD_DIR/bin/autobridge
LIBRARY=$LP_BUILD_DIR/lib/libfieldhub.so
FH_TMP=$(mktemp -d)
FH_PIDS=()
export AUTOMATION_REGISTRY=$FH_TMP/registry

fh_cleanup() {
  local pid i
  for pid in "${FH_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  # A server that does not stop within 10 s (a call stuck in a box nobody
  # closes) is killed, so a failed test ends instead of waiting for ctest.
  for pid in "${FH_PIDS[@]}"; do
    for i in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$FH_TMP"
}
trap fh_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# expect_eq WHAT EXPECTED ACTUAL
expect_eq() {
  [ "$2" = "$3" ] || fail "$1: expected [$2], got [$3]"
}

# expect_contains WHAT TEXT NEEDLE
expect_contains() {
  case "$2" in *"$3"*) ;; *) fail "$1: [$3] not in [$2]" ;; esac
}

"$BRIDGE" register "$LIBRARY" || fail "autobridge register"

# fh_port_open PORT: succeeds when something accepts connections on loopback PORT.
fh_port_open() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# fh_free_port: a TCP port on loopback that nothing listens on right now.
fh_free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 40000))
    fh_port_open "$port" || { echo "$port"; return; }
  done
}

# fh_launch WHAT START READY LOG...: starts a server on a free loopback port,
# trying another port when it does not come up (a parallel test may take the
# port between the check and the bind). `START PORT` must start the server as
# one background process of this shell; `READY PORT` succeeds once it answers.
# Sets FH_LAUNCH_PORT and FH_LAUNCH_PID and leaves the process to fh_cleanup.
# After five tries the test fails showing the LOG files.
fh_launch() {
  local what=$1 start=$2 ready=$3 attempt i port pid
  shift 3
  for attempt in 1 2 3 4 5; do
    port=$(fh_free_port)
    "$start" "$port"
    pid=$!
    for i in $(seq 100); do
      if "$ready" "$port"; then
        FH_LAUNCH_PORT=$port
        FH_LAUNCH_PID=$pid
        FH_PIDS+=("$pid")
        return 0
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  fail "$what did not start after $attempt tries: $(cat "$@" 2>/dev/null)"
}

# fh_wait_serving PID LOG: waits until autobridge (process PID, standard error
# in LOG) says it serves HTTP on loopback, and sets FH_PORT to that port.
fh_wait_serving() {
  local i
  for i in $(seq 200); do
    FH_PORT=$(sed -n 's|^autobridge: serving http://127.0.0.1:\([0-9]*\)/$|\1|p' "$2")
    [ -n "$FH_PORT" ] && return 0
    kill -0 "$1" 2>/dev/null || break
    sleep 0.05
  done
  fail "autobridge did not start serving: $(cat "$2")"
}

# fh_serve [ARGS...]: starts `autobridge serve --listen 127.0.0.1:0 ARGS` and
# sets FH_PORT (the port the system chose), FH_PID and FH_LOG (its stderr).
fh_serve() {
  FH_LOG=$FH_TMP/serve.$RANDOM.log
  "$BRIDGE" serve --listen 127.0.0.1:0 "$@" 2>"$FH_LOG" &
  FH_PID=$!
  FH_PIDS+=("$FH_PID")
  fh_wait_serving "$FH_PID" "$FH_LOG"
}

# fh_stop PID LOG: stops a server with SIGTERM and requires a clean exit
# (status 0: under the sanitizers that also means no leak and no error).
fh_stop() {
  local rc=0
  kill -TERM "$1"
  wait "$1" || rc=$?
  [ "$rc" -eq 0 ] || { cat "$2" >&2; fail "server $1 exited with status $rc"; }
}

# The page fieldhub answers for the fields given as "name: value" arguments
# (with --response first: the whole response, header block included).
fh_page() {
  "$LP_BUILD_DIR/test-bin/lp_expected_page" "$@" || fail "lp_expected_page failed"
}

FORM=application/x-www-form-urlencoded

# status METHOD URL [CURL ARGS...]: prints the HTTP status; the headers land in
# ./head and the body in ./body (the current directory).
status() {
  local method=$1 url=$2
  shift 2
  curl -sS -X "$method" -o body -D head -w '%{http_code}' "$@" "$url"
}

# fh_check_calls BASE: a GET and a POST of the same two fields through the web
# server at BASE both answer fieldhub's page for them, as UTF-8 HTML.
fh_check_calls() {
  local base=$1
  fh_page 'name: John Smith' 'age: 42' >john.page
  expect_eq "GET call" 200 "$(status GET "$base/fieldhub.routines/DoGet?name=John+Smith&age=42")"
  cmp -s body john.page || fail "GET body: $(head -c 300 body)"
  grep -qix $'content-type: text/html; charset=utf-8\r' head || fail "content type: $(cat head)"
  expect_eq "POST call" 200 "$(status POST "$base/fieldhub.routines/DoPost" \
    -H "Content-Type: $FORM" --data-binary 'name=John+Smith&age=42')"
  cmp -s body john.page || fail "POST body: $(head -c 300 body)"
}

# fh_check_parallel BASE: 32 clients post at once through BASE; each must get
# the page of its own request.
fh_check_parallel() {
  local base=$1 i pid clients=()
  for i in $(seq 32); do
    curl -sS -o "par.$i" -H "Content-Type: $FORM" --data-binary "client=$i&check=v$i" \
      "$base/fieldhub.routines/DoPost" &
    clients+=($!)
  done
  for pid in "${clients[@]}"; do wait "$pid" || fail "a parallel request failed"; done
  for i in $(seq 32); do
    fh_page "client: $i" "check: v$i" >"expected.$i"
    cmp -s "par.$i" "expected.$i" || fail "client $i got: $(head -c 400 "par.$i")"
  done
}

# readme_block NAME: the nginx block marked "<!-- tested: NAME -->" in bridge/README.md.
readme_block() {
  awk -v mark="<!-- tested: $1 -->" '
    $0 == mark { found = 1; next }
    found && /^```nginx$/ { inside = 1; next }
    inside && /^```$/ { exit }
    inside { print }' "$LP_SOURCE_DIR/bridge/README.md"
}

# nginx_with SITE [LOG]: starts nginx with its own prefix serving the server
# block (and upstream groups) in the file SITE, whose "listen 80;" becomes a
# free loopback port; sets NGINX_BASE, NGINX_PID and NGINX_DIR. With LOG, each
# request is logged there as "UPSTREAM_ADDRESSES STATUS".
nginx_with() {
  local site=$1 log=${2:-} dir
  dir=$FH_TMP/nginx.$RANDOM
  mkdir -p "$dir/logs" "$dir/tmp"
  cp /etc/nginx/fastcgi_params "$dir/"
  start_nginx() {
    sed "s/listen 80;/listen 127.0.0.1:$1;/" "$site" >"$dir/site.conf"
    cat >"$dir/nginx.conf" <<CONF
daemon off;
worker_processes 2;
pid $dir/nginx.pid;
error_log $dir/logs/error.log warn;
$([ "$(id -u)" -eq 0 ] && echo "user root;")
events { worker_connections 512; }
http {
  log_format upstream '\$upstream_addr \$status';
  access_log ${log:-off}${log:+ upstream};
  client_body_temp_path $dir/tmp/body;
  fastcgi_temp_path $dir/tmp/fastcgi;
  proxy_temp_path $dir/tmp/proxy;
  uwsgi_temp_path $dir/tmp/uwsgi;
  scgi_temp_path $dir/tmp/scgi;
  # The bridge applies its own body limit, so its 413 is what is tested.
  client_max_body_size 8m;
  include $dir/site.conf;
}
CONF
    nginx -p "$dir" -c "$dir/nginx.conf" 2>"$dir/start.log" &
  }
  fh_launch nginx start_nginx fh_port_open "$dir/start.log" "$dir/logs/error.log"
  NGINX_BASE=http://127.0.0.1:$FH_LAUNCH_PORT
  NGINX_PID=$FH_LAUNCH_PID
  NGINX_DIR=$dir
}
