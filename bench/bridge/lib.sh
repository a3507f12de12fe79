# What the bridge benchmarks share: a scratch folder cleaned up with every
# process they started, free loopback ports, CPU time of processes, medians.
# Sourced by run.sh and scale.sh; needs LP_BUILD_DIR.
: "${LP_BUILD_DIR:?set LP_BUILD_DIR to a build directory (scripts/bench does)}"
bench_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bridge=$LP_BUILD_DIR/bin/autobridge

tmp=$(mktemp -d)
pids=()
bench_cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap bench_cleanup EXIT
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

# start_bridge ARGS...: starts `autobridge serve ARGS` on a loopback port the
# system chooses and sets BRIDGE_PORT and BRIDGE_PID once it answers.
start_bridge() {
  local log=$tmp/bridge.$RANDOM.log i
  "$bridge" serve --listen 127.0.0.1:0 "$@" 2>"$log" &
  BRIDGE_PID=$!
  pids+=("$BRIDGE_PID")
  for i in $(seq 100); do
    BRIDGE_PORT=$(sed -n 's|^autobridge: serving http://127.0.0.1:\([0-9]*\)/$|\1|p' "$log")
    [ -n "$BRIDGE_PORT" ] && return 0
    sleep 0.05
  done
  cat "$log" >&2
  exit 1
}

# cpu_ticks PID...: user + system clock ticks used so far by the processes.
cpu_ticks() {
  local pid sum=0
  for pid in "$@"; do sum=$((sum + $(awk '{ print $14 + $15 }' "/proc/$pid/stat"))); done
  echo "$sum"
}

# us_per_request TICKS REQUESTS: CPU microseconds per request.
us_per_request() {
  awk -v t="$1" -v n="$2" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", t / hz * 1e6 / n }'
}

# wrk_round PORT CLIENT_THREADS PID...: one wrk run of check.lua (64
# keep-alive connections, BENCH_SECONDS long) against the server on PORT whose
# processes are PID...; prints "REQUESTS_PER_S P99_US CPU_US_PER_REQUEST".
# Fails on socket errors or on any answer that is not the expected page.
wrk_round() {
  local port=$1 clients=$2 out before after requests rps p99
  shift 2
  before=$(cpu_ticks "$@")
  out=$(wrk --latency -t"$clients" -c64 -d"${BENCH_SECONDS:-4}s" -s "$bench_here/check.lua" \
    "http://127.0.0.1:$port")
  after=$(cpu_ticks "$@")
  if grep -q -e 'Non-2xx' -e 'Socket errors' <<<"$out" ||
    ! grep -q '^checked [1-9][0-9]* wrong 0$' <<<"$out"; then
    echo "$out" >&2
    return 1
  fi
  rps=$(sed -n 's/^Requests\/sec: *\([0-9.]*\).*/\1/p' <<<"$out")
  requests=$(sed -n 's/^ *\([0-9]*\) requests in.*/\1/p' <<<"$out")
  p99=$(awk '$1 == "99%" { v = $2 + 0; u = $2; sub(/^[0-9.]+/, "", u);
    print (u == "us" ? v : u == "ms" ? v * 1000 : v * 1e6) }' <<<"$out")
  echo "$rps $p99 $(us_per_request $((after - before)) "$requests")"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
