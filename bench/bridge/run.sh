#!/usr/bin/env bash
# HTTP throughput of `autobridge serve` calling fieldhub, as a ratio to nginx
# serving a fixed page of the same size, measured side by side in one run:
# wrk, keep-alive, 64 connections, the same 59-byte form POST to both.
# Both servers get the same number of threads (half the cores; wrk gets the rest).
# Target: autobridge at least 0.8 of nginx's requests per second.
set -euo pipefail
: "${LP_BUILD_DIR:?set LP_BUILD_DIR to a build directory (scripts/bench does)}"
here=$(cd "$(dirname "$0")" && pwd)
bridge=$LP_BUILD_DIR/bin/autobridge
duration=${BENCH_SECONDS:-4}
rounds=${BENCH_ROUNDS:-3}
cores=$(nproc)
threads=$(( cores / 2 > 0 ? cores / 2 : 1 ))

tmp=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
export AUTOMATION_REGISTRY=$tmp/registry
"$bridge" register "$LP_BUILD_DIR/lib/libfieldhub.so"

free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 40000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
}
wait_port() {
  local i
  for i in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

bport=$(free_port)
"$bridge" serve --listen "127.0.0.1:$bport" --threads "$threads" 2>"$tmp/bridge.log" &
bridge_pid=$!
pids+=("$bridge_pid")
wait_port "$bport" || { cat "$tmp/bridge.log" >&2; exit 1; }

# The fixed page for nginx: exactly what autobridge answers to the POST, held
# in nginx's configuration (its fastest way to answer: no file, no redirect).
body=$(sed -n 's/^wrk.body = "\(.*\)"$/\1/p' "$here/post.lua")
mkdir -p "$tmp/logs" "$tmp/tmp"
curl -sS -f -o "$tmp/page" -H 'Content-Type: application/x-www-form-urlencoded' \
  --data-binary "$body" "http://127.0.0.1:$bport/fieldhub.routines/DoPost"
size=$(wc -c <"$tmp/page")
if grep -q '[$]' "$tmp/page"; then echo "the page holds a \$ that nginx would expand" >&2; exit 1; fi
page=$(sed -e 's/\\/\\\\/g' -e 's/"/\\"/g' -e 's/\r$/\\r/' "$tmp/page" | sed -e ':a' -e 'N' -e '$!ba' -e 's/\n/\\n/g')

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
  client_body_temp_path $tmp/tmp/body;
  proxy_temp_path $tmp/tmp/proxy;
  fastcgi_temp_path $tmp/tmp/fastcgi;
  uwsgi_temp_path $tmp/tmp/uwsgi;
  scgi_temp_path $tmp/tmp/scgi;
  default_type "text/html; charset=utf-8";
  server {
    listen 127.0.0.1:$nport;
    location / { return 200 "$page"; }
  }
}
CONF
nginx -p "$tmp" -c "$tmp/nginx.conf" 2>"$tmp/nginx.log" &
nginx_pid=$!
pids+=("$nginx_pid")
wait_port "$nport" || { cat "$tmp/nginx.log" "$tmp/logs/error.log" >&2; exit 1; }
nsize=$(curl -sS -f -H 'Content-Type: application/x-www-form-urlencoded' --data-binary "$body" \
  "http://127.0.0.1:$nport/fieldhub.routines/DoPost" | wc -c)
[ "$nsize" -eq "$size" ] || { echo "nginx page is $nsize bytes, autobridge's $size" >&2; exit 1; }

# cpu_ticks PID...: user + system clock ticks used so far by the processes.
cpu_ticks() {
  local pid sum=0
  for pid in "$@"; do sum=$((sum + $(awk '{ print $14 + $15 }' "/proc/$pid/stat"))); done
  echo "$sum"
}

# run_wrk PORT PID...: "REQUESTS_PER_S CPU_US_PER_REQUEST" of one wrk run
# against the server whose processes are PID...; fails on socket errors or
# answers other than 2xx.
run_wrk() {
  local port=$1 out before after requests rps; shift
  before=$(cpu_ticks "$@")
  out=$(wrk -t"$threads" -c64 -d"${duration}s" -s "$here/post.lua" "http://127.0.0.1:$port")
  after=$(cpu_ticks "$@")
  if grep -q -e 'Non-2xx' -e 'Socket errors' <<<"$out"; then
    echo "$out" >&2
    return 1
  fi
  rps=$(sed -n 's/^Requests\/sec: *\([0-9.]*\).*/\1/p' <<<"$out")
  requests=$(sed -n 's/^ *\([0-9]*\) requests in.*/\1/p' <<<"$out")
  awk -v r="$rps" -v n="$requests" -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%s %.2f\n", r, t / hz * 1e6 / n }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Warm both up, then alternate so that a busy moment of the machine falls on
# both alike; each side's figure is the median of its rounds.
wrk -t1 -c64 -d1s -s "$here/post.lua" "http://127.0.0.1:$bport" >/dev/null
wrk -t1 -c64 -d1s -s "$here/post.lua" "http://127.0.0.1:$nport" >/dev/null
nginx_pids=("$nginx_pid" $(pgrep -P "$nginx_pid"))
bridge_runs=() nginx_runs=() bridge_cpu=() nginx_cpu=()
for round in $(seq "$rounds"); do
  read -r rps cpu < <(run_wrk "$bport" "$bridge_pid")
  bridge_runs+=("$rps") bridge_cpu+=("$cpu")
  read -r rps cpu < <(run_wrk "$nport" "${nginx_pids[@]}")
  nginx_runs+=("$rps") nginx_cpu+=("$cpu")
done
bridge_rps=$(printf '%s\n' "${bridge_runs[@]}" | median)
nginx_rps=$(printf '%s\n' "${nginx_runs[@]}" | median)
bridge_us=$(printf '%s\n' "${bridge_cpu[@]}" | median)
nginx_us=$(printf '%s\n' "${nginx_cpu[@]}" | median)
ratio=$(awk -v a="$bridge_rps" -v b="$nginx_rps" 'BEGIN { printf "%.2f", a / b }')
cpu_ratio=$(awk -v a="$bridge_us" -v b="$nginx_us" 'BEGIN { printf "%.2f", b / a }')
echo "HTTP, keep-alive, 64 connections, 59-byte form POST, $size-byte page, $threads server threads,"
echo "median of $rounds alternating ${duration}-second rounds:"
printf '  autobridge + fieldhub  %10.0f requests/s  %6.2f us server CPU per request\n' "$bridge_rps" "$bridge_us"
printf '  nginx fixed page       %10.0f requests/s  %6.2f us server CPU per request\n' "$nginx_rps" "$nginx_us"
echo "  ratio $ratio of nginx's requests per second (target >= 0.80)"
echo "  ratio $cpu_ratio of nginx's requests per CPU second (steadier when the machine is busy)"
echo "  (rounds, requests/s: autobridge ${bridge_runs[*]}; nginx ${nginx_runs[*]})"
