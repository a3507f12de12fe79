#!/usr/bin/env bash
# How fieldhub's throughput grows with the bridge's threads: requests per
# second of a 1 KB form POST through `autobridge serve` with 1, 2 and 4
# threads, every answer checked against the expected page (check.lua). wrk
# keeps 64 keep-alive connections with 4 threads of its own. Rounds alternate
# between the three servers and each figure is the median of its rounds.
# Target: 4 threads at least 3.2 times the requests per second of 1 thread.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
duration=${BENCH_SECONDS:-4}
rounds=${BENCH_ROUNDS:-3}
counts=(1 2 4)

# 16 fields of 64 bytes with their separators: a 1,023-byte form.
form= lines=()
for k in $(seq -w 1 16); do
  value=$(printf 'Value+%s+of+the+form%-35s' "$k" '' | tr ' ' 'x')
  form+="${form:+&}field$k=$value"
  lines+=("field$k: ${value//+/ }")
done
printf '%s' "$form" >"$tmp/form"
"$LP_BUILD_DIR/test-bin/lp_expected_page" "${lines[@]}" >"$tmp/expected"
export BENCH_FORM=$tmp/form BENCH_EXPECTED=$tmp/expected BENCH_METHOD=POST
export BENCH_PATH=/fieldhub.routines/DoPost

ports=() servers=()
for n in "${counts[@]}"; do
  port=$(free_port)
  start_bridge "$port" --threads "$n"
  ports+=("$port") servers+=("$BRIDGE_PID")
  answer=$(curl -sS -f -H 'Content-Type: application/x-www-form-urlencoded' \
    --data-binary "@$tmp/form" "http://127.0.0.1:$port$BENCH_PATH")
  [ "$answer" = "$(cat "$tmp/expected")" ] || { echo "unexpected answer: $answer" >&2; exit 1; }
done

# run_wrk PORT PID: "REQUESTS_PER_S CPU_US_PER_REQUEST"; fails on socket
# errors or on any answer that is not the expected page.
run_wrk() {
  local out before after requests rps
  before=$(cpu_ticks "$2")
  out=$(wrk -t4 -c64 -d"${duration}s" -s "$bench_here/check.lua" "http://127.0.0.1:$1")
  after=$(cpu_ticks "$2")
  if grep -q -e 'Non-2xx' -e 'Socket errors' <<<"$out" || ! grep -q '^checked [1-9][0-9]* wrong 0$' <<<"$out"; then
    echo "$out" >&2
    return 1
  fi
  rps=$(sed -n 's/^Requests\/sec: *\([0-9.]*\).*/\1/p' <<<"$out")
  requests=$(sed -n 's/^ *\([0-9]*\) requests in.*/\1/p' <<<"$out")
  echo "$rps $(us_per_request $((after - before)) "$requests")"
}

for k in "${!counts[@]}"; do
  wrk -t2 -c64 -d1s -s "$bench_here/check.lua" "http://127.0.0.1:${ports[k]}" >/dev/null
done
declare -A runs cpu
for round in $(seq "$rounds"); do
  for k in "${!counts[@]}"; do
    read -r r c < <(run_wrk "${ports[k]}" "${servers[k]}")
    runs[$k]+="$r " cpu[$k]+="$c "
  done
done
echo "1 KB form POST through autobridge, wrk 4 threads, keep-alive, 64 connections, every answer checked,"
echo "median of $rounds alternating ${duration}-second rounds, $(nproc) cores:"
for k in "${!counts[@]}"; do
  rps[$k]=$(printf '%s\n' ${runs[$k]} | median)
  us=$(printf '%s\n' ${cpu[$k]} | median)
  printf '  %d bridge thread(s)  %10.0f requests/s  %6.2f us server CPU per request  (rounds: %s)\n' \
    "${counts[k]}" "${rps[k]}" "$us" "${runs[$k]% }"
done
awk -v a="${rps[1]}" -v b="${rps[0]}" 'BEGIN { printf "  ratio %.2f from 1 to 2 threads\n", a / b }'
awk -v a="${rps[2]}" -v b="${rps[0]}" 'BEGIN { printf "  ratio %.2f from 1 to 4 threads (target >= 3.20)\n", a / b }'
