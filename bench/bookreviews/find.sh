#!/usr/bin/env bash
# Finding a review among 1,000,000 generated ones (bookreviews_find_bench): a
# find whose one match lies at 78% of the table and a find that matches
# nothing, each as a ratio to a plain scan of the same table (one SQLite
# statement testing the four fields with LIKE) measured in the same run; and
# the index's build, paid once on the first find.
# Targets: each find <= 50 ms and <= 1/10 of the plain scan.
# The table is the one run.sh makes and keeps in $LP_BUILD_DIR/bench-data.
set -euo pipefail
: "${LP_BUILD_DIR:?set LP_BUILD_DIR to a build directory (scripts/bench does)}"
bench=$LP_BUILD_DIR/bench-bin/bookreviews_find_bench
tomeview=$LP_BUILD_DIR/bin/tomeview
data=$LP_BUILD_DIR/bench-data/bookreviews-v3
dir=$data/1m
if [ ! -f "$dir/tomeview.db" ] || [ -f "$dir/incomplete" ]; then
  rm -rf "$dir" && mkdir -p "$dir" && touch "$dir/incomplete"
  "$tomeview" sample "$dir" --count 1000000 >&2
  rm "$dir/incomplete"
fi
out=$("$bench" "$dir")
get() { sed -n "s/.*\b$2=\([^ ]*\).*/\1/p" <<<"$1"; }
awk -v n="$(get "$out" records)" -v plain="$(get "$out" plain_scan_ms)" \
    -v build="$(get "$out" index_build_ms)" -v first="$(get "$out" find_first_ms)" \
    -v none="$(get "$out" find_none_ms)" -v mem="$(get "$out" vmhwm_mb)" '
function verdict(ok) { return ok ? "ok" : "MISSED" }
BEGIN {
  printf "%-34s %12s %12s\n", "figure (" n " reviews)", "ms", "/ plain scan"
  printf "%-34s %12.3f %12.2f\n", "plain scan (baseline)", plain, 1
  printf "%-34s %12.3f %12.2f\n", "index build (first find only)", build, build / plain
  printf "%-34s %12.3f %12.4f\n", "find, match at 78%", first, first / plain
  printf "%-34s %12.3f %12.4f\n", "find, nothing found", none, none / plain
  printf "%-34s %12.1f\n", "peak memory (MB)", mem
  print ""
  printf "find (match) <= 50 ms:            %8.2f ms  %s\n", first, verdict(first <= 50)
  printf "find (nothing) <= 50 ms:          %8.2f ms  %s\n", none, verdict(none <= 50)
  printf "find (match) <= 1/10 plain scan:  %8.4f     %s\n", first / plain, verdict(first / plain <= 0.1)
  printf "find (nothing) <= 1/10 plain:     %8.4f     %s\n", none / plain, verdict(none / plain <= 0.1)
}'
