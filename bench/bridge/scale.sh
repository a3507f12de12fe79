#!/usr/bin/env bash
# How fieldhub's throughput grows with the bridge's threads: requests per
# second of a 1 KB form POST through `autobridge serve` with 1, 2 and 4
# threads, every answer checked against the expected page (check.lua). wrk
# keeps 64 keep-alive connections with 4 threads of its own. Rounds alternate
# between the three servers and each figure is the median of its rounds.
# Target: 4 threads at least 3.2 times the requests per second of 1 thread.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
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
  start_bridge --threads "$n"
  port=$BRIDGE_PORT
  ports+=("$port") servers+=("$BRIDGE_PID")
  answer=$(curl -sS -f -H 'Content-Type: application/x-www-form-urlencoded' \
    --data-binary "@$tmp/form" "http://127.0.0.1:$port$BENCH_PATH")
  [ "$answer" = "$(cat "$tmp/expected")" ] || { echo "unexpected answer: $answer" >&2; exit 1; }
done

for k in "${!counts[@]}"; do
  wrk -t2 -c64 -d1s -s "$bench_here/check.lua" "http://127.0.0.1:${ports[k]}" >/dev/null
done
declare -A runs p99 cpu
for round in $(seq "$rounds"); do
  for k in "${!counts[@]}"; do
    figures=$(wrk_round "${ports[k]}" 4 "${servers[k]}")
    read -r r p c <<<"$figures"
    runs[$k]+="$r " p99[$k]+="$p " cpu[$k]+="$c "
  done
done
echo "1 KB form POST through autobridge, wrk 4 threads, keep-alive, 64 connections, every answer checked,"
echo "median of $rounds alternating ${BENCH_SECONDS:-4}-second rounds, $(nproc) cores:"
for k in "${!counts[@]}"; do
  rps[$k]=$(printf '%s\n' ${runs[$k]} | median)
  us=$(printf '%s\n' ${cpu[$k]} | median)
  tail=$(printf '%s\n' ${p99[$k]} | median)
  printf '  %d bridge thread(s)  %10.0f requests/s  p99 %8.0f us  %6.2f us server CPU per request  (rounds: %s)\n' \
    "${counts[k]}" "${rps[k]}" "$tail" "$us" "${runs[$k]% }"
done
awk -v a="${rps[1]}" -v b="${rps[0]}" 'BEGIN { printf "  ratio %.2f from 1 to 2 threads\n", a / b }'
awk -v a="${rps[2]}" -v b="${rps[0]}" 'BEGIN { printf "  ratio %.2f from 1 to 4 threads (target >= 3.20)\n", a / b }'
