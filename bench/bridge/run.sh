#!/usr/bin/env bash
# Throughput and tail latency of `autobridge serve` calling fieldhub, as ratios
# to nginx serving the same bytes as a static file, measured side by side in
# one run: wrk --latency, keep-alive, 64 connections, a GET of
# /fieldhub.routines/DoGet with the 59-byte form as its query, every answer
# checked against the expected page (check.lua). nginx serves the page from a
# file at that path (the query is ignored) with sendfile and an open-file
# cache: the cheapest way a web server hands out these bytes from disk. Both
# servers get the same number of threads (half the cores; wrk gets the rest).
# Targets: at least 0.8 of nginx's requests per second, and a 99th percentile
# latency at most nginx's (ratio <= 1.00).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
rounds=${BENCH_ROUNDS:-5}
cores=$(nproc)
threads=$(( cores / 2 > 0 ? cores / 2 : 1 ))
clients=$(( cores - threads > 0 ? cores - threads : 1 ))

form='name=John+Smith&city=K%F6ln&comment=Good+day+to+you&age=427'
printf '%s' "$form" >"$tmp/form"
"$LP_BUILD_DIR/test-bin/lp_expected_page" 'name: John Smith' 'city: Köln' \
  'comment: Good day to you' 'age: 427' >"$tmp/expected"
export BENCH_FORM=$tmp/form BENCH_EXPECTED=$tmp/expected BENCH_METHOD=GET
export BENCH_PATH=/fieldhub.routines/DoGet
size=$(wc -c <"$tmp/expected")

start_bridge --threads "$threads"
bport=$BRIDGE_PORT bridge_pid=$BRIDGE_PID

mkdir -p "$tmp/logs" "$tmp/tmp" "$tmp/www/fieldhub.routines"
cp "$tmp/expected" "$tmp/www/fieldhub.routines/DoGet"
# start_nginx: nginx on a free port serving the page as a file; sets nport and
# nginx_pid, and fails when nginx does not answer there (another process may
# take the port between the check and the bind).
start_nginx() {
  nport=$(free_port)
  cat >"$tmp/nginx.conf" <<CONF
  daemon off;
  worker_processes $threads;
  pid $tmp/nginx.pid;
  error_log $tmp/logs/error.log warn;
  $([ "$(id -u)" -eq 0 ] && echo "user root;")
  events { worker_connections 1024; }
  http {
    access_log off;
    keepalive_requests 100000000;
    sendfile on;
    tcp_nopush on;
    open_file_cache max=16;
    client_body_temp_path $tmp/tmp/body;
    proxy_temp_path $tmp/tmp/proxy;
    fastcgi_temp_path $tmp/tmp/fastcgi;
    uwsgi_temp_path $tmp/tmp/uwsgi;
    scgi_temp_path $tmp/tmp/scgi;
    default_type "text/html; charset=utf-8";
    server {
      listen 127.0.0.1:$nport;
      root $tmp/www;
    }
  }
CONF
  nginx -p "$tmp" -c "$tmp/nginx.conf" 2>"$tmp/nginx.log" &
  nginx_pid=$!
  pids+=("$nginx_pid")
  wait_port "$nport" && kill -0 "$nginx_pid" 2>/dev/null
}
for attempt in 1 2 3 4 5; do
  start_nginx && break
  [ "$attempt" -lt 5 ] || { cat "$tmp/nginx.log" "$tmp/logs/error.log" >&2; exit 1; }
done
for port in "$bport" "$nport"; do
  curl -sS -f -o "$tmp/answer" "http://127.0.0.1:$port$BENCH_PATH?$form"
  cmp -s "$tmp/answer" "$tmp/expected" || { echo "port $port answers otherwise" >&2; exit 1; }
done

# Warm both up, then alternate so that a busy moment of the machine falls on
# both alike; each side's figure is the median of its rounds.
wrk -t1 -c64 -d1s -s "$bench_here/check.lua" "http://127.0.0.1:$bport" >/dev/null
wrk -t1 -c64 -d1s -s "$bench_here/check.lua" "http://127.0.0.1:$nport" >/dev/null
nginx_pids=("$nginx_pid" $(pgrep -P "$nginx_pid"))
b_rps=() n_rps=() b_p99=() n_p99=() b_cpu=() n_cpu=()
for round in $(seq "$rounds"); do
  figures=$(wrk_round "$bport" "$clients" "$bridge_pid")
  read -r r p c <<<"$figures"
  b_rps+=("$r") b_p99+=("$p") b_cpu+=("$c")
  figures=$(wrk_round "$nport" "$clients" "${nginx_pids[@]}")
  read -r r p c <<<"$figures"
  n_rps+=("$r") n_p99+=("$p") n_cpu+=("$c")
done
m() { printf '%s\n' "$@" | median; }
bridge_rps=$(m "${b_rps[@]}") nginx_rps=$(m "${n_rps[@]}")
bridge_p99=$(m "${b_p99[@]}") nginx_p99=$(m "${n_p99[@]}")
bridge_us=$(m "${b_cpu[@]}") nginx_us=$(m "${n_cpu[@]}")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "HTTP GET, keep-alive, 64 connections, $size-byte page, every answer checked, $threads server"
echo "threads, wrk $clients threads, median of $rounds alternating ${BENCH_SECONDS:-4}-second rounds."
echo "Baseline: nginx serving the same bytes as a static file (sendfile, open-file cache)."
printf '  autobridge + fieldhub  %10.0f requests/s  p99 %8.0f us  %6.2f us server CPU per request\n' \
  "$bridge_rps" "$bridge_p99" "$bridge_us"
printf '  nginx static file      %10.0f requests/s  p99 %8.0f us  %6.2f us server CPU per request\n' \
  "$nginx_rps" "$nginx_p99" "$nginx_us"
echo "  ratio $(ratio "$bridge_rps" "$nginx_rps") of nginx's requests per second (target >= 0.80)"
echo "  ratio $(ratio "$bridge_p99" "$nginx_p99") of nginx's p99 latency (target <= 1.00)"
echo "  ratio $(ratio "$nginx_us" "$bridge_us") of nginx's requests per CPU second (steadier when the machine is busy)"
echo "  (rounds, requests/s: autobridge ${b_rps[*]}; nginx ${n_rps[*]})"
echo "  (rounds, p99 us: autobridge ${b_p99[*]}; nginx ${n_p99[*]})"

echo
"$bench_here/scale.sh"
