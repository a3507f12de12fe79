#!/usr/bin/env bash
# nginx on loopback in front of `autobridge serve --fastcgi`: the same answers
# as over direct HTTP, through a real web server's FastCGI client.
source "$LP_SOURCE_DIR/tests/e2e/fieldhub_bridge.sh"
cd "$FH_TMP"

# The FastCGI side, on a free port.
start_bridge() {
  "$BRIDGE" serve --fastcgi "127.0.0.1:$1" --threads 4 2>fastcgi.log &
}
fh_launch "autobridge --fastcgi" start_bridge fh_port_open fastcgi.log
fport=$FH_LAUNCH_PORT
bridge_pid=$FH_LAUNCH_PID

# nginx with its own prefix, configuration and temporary paths.
mkdir -p nginx/logs nginx/tmp
start_nginx() {
  local port=$1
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
}
fh_launch nginx start_nginx fh_port_open nginx/start.log nginx/logs/error.log
base=http://127.0.0.1:$FH_LAUNCH_PORT

expect_eq "form page" 200 "$(status GET "$base/")"
expect_contains "form" "$(cat body)" 'accept-charset="windows-1252"'

fh_check_calls "$base"

expect_eq "unknown class" 404 "$(status GET "$base/fieldhub.nothing/DoGet")"
expect_eq "unknown method" 404 "$(status GET "$base/fieldhub.routines/Nothing")"
expect_eq "text body" 415 "$(status POST "$base/fieldhub.routines/DoPost" -H 'Content-Type: text/plain' -d a=1)"
head -c $((1024 * 1024 + 1)) /dev/zero | tr '\0' a >big
expect_eq "body over 1 MiB" 413 "$(status POST "$base/fieldhub.routines/DoPost" -H "Content-Type: $FORM" --data-binary @big)"
head -c 32767 /dev/zero | tr '\0' x >long
expect_eq "overflow" 500 "$(status POST "$base/fieldhub.routines/DoPost" -H "Content-Type: $FORM" --data-binary @long)"
expect_contains "500 reason" "$(cat body)" "The call failed"

# Many clients at once through nginx.
fh_check_parallel "$base"

fh_stop "$bridge_pid" fastcgi.log
echo PASS
