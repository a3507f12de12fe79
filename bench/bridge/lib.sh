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

# start_bridge PORT ARGS...: starts `autobridge serve --listen 127.0.0.1:PORT
# ARGS` and sets BRIDGE_PID once it answers.
start_bridge() {
  local port=$1 log=$tmp/bridge.$1.log
  shift
  "$bridge" serve --listen "127.0.0.1:$port" "$@" 2>"$log" &
  BRIDGE_PID=$!
  pids+=("$BRIDGE_PID")
  wait_port "$port" || { cat "$log" >&2; exit 1; }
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

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
