#!/usr/bin/env bash
# The review window on a shared collection: a loopback PostgreSQL server of the
# run's own, holding the same 1,000,000 generated reviews as the SQLite table
# beside it. Figures, each against its baseline in the same run:
# - the cold start a user pays, from the real program's start to its window's
#   first paint on a private Xvfb + openbox display (bookreviews_cold_bench,
#   median of 7): the server table (BOOKREVIEWS_DATABASE) / the SQLite file;
# - the window from creation to its first display (the status caption and every
#   control filled; read-only mode, offscreen): server / SQLite file;
# - a navigator Next press including the caption, on the server (median);
# - the find's index built from the server / from the file, and a find that
#   finds nothing once it is built (bookreviews_find_bench; no target: the
#   server reads a million rows more slowly than SQLite does);
# - `tomeview copy` of 100,000 reviews from a file into the server against
#   `tomeview sample --count 100000` into the same server.
# Targets: first paint from process start <= 1.5 x the file's; step <= 1 ms;
# copy <= 2 x sample. The window's own first display is shown beside them.
set -euo pipefail
: "${LP_BUILD_DIR:?set LP_BUILD_DIR to a build directory (scripts/bench does)}"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/pg_cluster.sh"
tomeview=$LP_BUILD_DIR/bin/tomeview
window=$LP_BUILD_DIR/bench-bin/bookreviews_window_bench
data=$LP_BUILD_DIR/bench-data/bookreviews-shared-v1

table() { # table NAME COUNT -> directory holding a complete table file of COUNT reviews
  local dir=$data/$1
  if [ ! -f "$dir/tomeview.db" ] || [ -f "$dir/incomplete" ]; then
    rm -rf "$dir" && mkdir -p "$dir" && touch "$dir/incomplete"
    "$tomeview" sample "$dir" --count "$2" >&2
    rm "$dir/incomplete"
  fi
  echo "$dir"
}
seconds() { # seconds COMMAND... -> wall time of one run
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}

dir1m=$(table 1m 1000000)
dir100k=$(table 100k 100000)
lp_pg_start
for db in reviews copied sampled; do lp_pg_sql postgres "CREATE DATABASE $db"; done
"$tomeview" copy "$dir1m" "$(lp_pg_uri reviews)" >/dev/null
lp_pg_sql reviews "VACUUM ANALYZE tomeview"

findfile=$("$LP_BUILD_DIR/bench-bin/bookreviews_find_bench" "$dir1m")
findserver=$("$LP_BUILD_DIR/bench-bin/bookreviews_find_bench" "$dir1m" "$(lp_pg_uri reviews)")
file=$("$window" "$dir1m" 2>/dev/null)
server=$(BOOKREVIEWS_DATABASE=$(lp_pg_uri reviews) "$window" "$dir1m" 2>/dev/null)
cold=$LP_BUILD_DIR/bench-bin/bookreviews_cold_bench
source "$here/../../scripts/xsession.sh"
lp_start_x 1280x1024
trap 'lp_stop_x; lp_pg_stop' EXIT
cfile=$("$cold" "$dir1m" "$dir1m" 7)
cserver=$(BOOKREVIEWS_DATABASE=$(lp_pg_uri reviews) "$cold" "$dir1m" "$dir1m" 7)
copy=$(seconds "$tomeview" copy "$dir100k" "$(lp_pg_uri copied)")
sample=$(seconds "$tomeview" sample "$(lp_pg_uri sampled)" --count 100000)
get() { sed -n "s/.*\b$2=\([^ ]*\).*/\1/p" <<<"$1"; }

awk -v fo="$(get "$file" window_open_ms)" -v so="$(get "$server" window_open_ms)" \
    -v fs="$(get "$file" window_step_us)" -v ss="$(get "$server" window_step_us)" \
    -v fr="$(get "$file" records)" -v sr="$(get "$server" records)" \
    -v copy="$copy" -v sample="$sample" \
    -v fb="$(get "$findfile" index_build_ms)" -v sb="$(get "$findserver" index_build_ms)" \
    -v fn="$(get "$findfile" find_none_ms)" -v sn="$(get "$findserver" find_none_ms)" \
    -v cf="$(get "$cfile" large_cold_ms)" -v cs="$(get "$cserver" large_cold_ms)" '
function verdict(ok) { return ok ? "ok" : "MISSED" }
BEGIN {
  printf "%-40s %12s %12s %8s\n", "figure (1M reviews)", "file", "server", "ratio"
  printf "%-40s %12d %12d\n", "records", fr, sr
  printf "%-40s %12.1f %12.1f %8.2f\n", "process start to first paint (ms)", cf, cs, cs / cf
  printf "%-40s %12.1f %12.1f %8.2f\n", "window to first display (ms)", fo, so, so / fo
  printf "%-40s %12.1f %12.1f %8.2f\n", "navigator Next incl. caption (us)", fs, ss, ss / fs
  printf "%-40s %12.2f %12.2f %8.2f\n", "100k: sample --count / copy (s)", sample, copy, copy / sample
  printf "%-40s %12.1f %12.1f %8.2f\n", "find index build, first find (ms)", fb, sb, sb / fb
  printf "%-40s %12.1f %12.1f %8.2f\n", "find, nothing found (ms)", fn, sn, sn / fn
  print ""
  printf "first paint server/file <= 1.5:      %6.2f   %s\n", cs / cf, verdict(cs / cf <= 1.5)
  printf "step on the server <= 1000 us:       %6.0f   %s\n", ss, verdict(ss <= 1000)
  printf "copy 100k / sample 100k <= 2:        %6.2f   %s\n", copy / sample, verdict(copy / sample <= 2)
}'
