#!/usr/bin/env bash
# nginx on loopback in front of `autobridge serve --fastcgi`: the same answers
# as over direct HTTP, through a real web server's FastCGI client.
source "$LP_SOURCE_DIR/tests/e2e/fieldhub_bridge.sh"
cd "$FH_TMP"

# The FastCGI side, on a free port (retried if another test took it first).
for attempt in 1 2 3 4 5; do
  fport=$(fh_free_port)
  "$BRIDGE" serve --fastcgi "127.0.0.1:$fport" --threads 4 2>fastcgi.log &
  bridge_pid=$!
  for i in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$fport") 2>/dev/null && break 2
    kill -0 "$bridge_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill "$bridge_pid" 2>/dev/null || true
  wait "$bridge_pid" 2>/dev/null || true
done
kill -0 "$bridge_pid" 2>/dev/null || fail "autobridge --fastcgi did not start: $(cat fastcgi.log)"
FH_PIDS+=("$bridge_pid")

# nginx with its own prefix, configuration and temporary paths.
mkdir -p nginx/logs nginx/tmp
for attempt in 1 2 3 4 5; do
  port=$(fh_free_port)
  cat >nginx/nginx.conf <<CONF
daemon off;
worker_processes 2;
pid $FH_TMP/nginx/nginx.pid;
error_log $FH_TMP/nginx/logs/error.log warn;
$([ "$(id -u)" -eq 0 ] && echo "user root;")
events { worker_connections 512; }
http {
  access_log off;
  client_body_temp_path $FH_TMP/nginx/tmp/body;
  fastcgi_temp_path $FH_TMP/nginx/tmp/fastcgi;
  proxy_temp_path $FH_TMP/nginx/tmp/proxy;
  uwsgi_temp_path $FH_TMP/nginx/tmp/uwsgi;
  scgi_temp_path $FH_TMP/nginx/tmp/scgi;
  # Let the bridge apply its own body limit, so its 413 is what is tested.
  client_max_body_size 8m;
  server {
    listen 127.0.0.1:$port;
    location / {
      fastcgi_param REQUEST_METHOD \$request_method;
      fastcgi_param REQUEST_URI \$request_uri;
      fastcgi_param QUERY_STRING \$query_string;
      fastcgi_param CONTENT_TYPE \$content_type;
      fastcgi_param CONTENT_LENGTH \$content_length;
      fastcgi_param SCRIPT_NAME \$fastcgi_script_name;
      fastcgi_param SERVER_PROTOCOL \$server_protocol;
      fastcgi_param REMOTE_ADDR \$remote_addr;
      fastcgi_pass 127.0.0.1:$fport;
    }
  }
}
CONF
  nginx -p "$FH_TMP/nginx" -c "$FH_TMP/nginx/nginx.conf" 2>nginx/start.log &
  nginx_pid=$!
  for i in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break 2
    kill -0 "$nginx_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill "$nginx_pid" 2>/dev/null || true
  wait "$nginx_pid" 2>/dev/null || true
done
kill -0 "$nginx_pid" 2>/dev/null || fail "nginx did not start: $(cat nginx/start.log nginx/logs/error.log)"
FH_PIDS+=("$nginx_pid")
base=http://127.0.0.1:$port
form=application/x-www-form-urlencoded

status() {
  local method=$1 url=$2; shift 2
  curl -sS -X "$method" -o body -D head -w '%{http_code}' "$@" "$url"
}

expect_eq "form page" 200 "$(status GET "$base/")"
expect_contains "form" "$(cat body)" 'accept-charset="windows-1252"'

fh_page 'name: John Smith' 'age: 42' >john.page
expect_eq "GET call" 200 "$(status GET "$base/fieldhub.routines/DoGet?name=John+Smith&age=42")"
cmp -s body john.page || fail "GET body: $(head -c 300 body)"
grep -qi $'^content-type: text/html; charset=utf-8\r$' head || fail "content type: $(cat head)"
expect_eq "POST call" 200 "$(status POST "$base/fieldhub.routines/DoPost" -H "Content-Type: $form" \
  --data-binary 'name=John+Smith&age=42')"
cmp -s body john.page || fail "POST body: $(head -c 300 body)"

expect_eq "unknown class" 404 "$(status GET "$base/fieldhub.nothing/DoGet")"
expect_eq "unknown method" 404 "$(status GET "$base/fieldhub.routines/Nothing")"
expect_eq "text body" 415 "$(status POST "$base/fieldhub.routines/DoPost" -H 'Content-Type: text/plain' -d a=1)"
head -c $((1024 * 1024 + 1)) /dev/zero | tr '\0' a >big
expect_eq "body over 1 MiB" 413 "$(status POST "$base/fieldhub.routines/DoPost" -H "Content-Type: $form" --data-binary @big)"
head -c 32767 /dev/zero | tr '\0' x >long
expect_eq "overflow" 500 "$(status POST "$base/fieldhub.routines/DoPost" -H "Content-Type: $form" --data-binary @long)"
expect_contains "500 reason" "$(cat body)" "The call failed"

# Many clients at once through nginx.
clients=()
for i in $(seq 32); do
  curl -sS -o "par.$i" -H "Content-Type: $form" --data-binary "client=$i&check=v$i" \
    "$base/fieldhub.routines/DoPost" &
  clients+=($!)
done
for pid in "${clients[@]}"; do wait "$pid" || fail "a parallel request failed"; done
for i in $(seq 32); do
  fh_page "client: $i" "check: v$i" >expected.$i
  cmp -s "par.$i" "expected.$i" || fail "client $i got: $(head -c 400 "par.$i")"
done

fh_stop "$bridge_pid" fastcgi.log
echo PASS
