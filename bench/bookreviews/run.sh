#!/usr/bin/env bash
# The review table at 1,000 and 1,000,000 generated reviews (covers empty): the
# time from opening the table to the first record with its status caption, and
# the median Next step including the caption, each beside the raw SQLite time to
# read one row by rowid measured in the same process, and as the 1M/1k ratio;
# the peak memory of the 1M run.
# When the window is built, the same figures through it (bookreviews_window_bench:
# window creation to the first display, and a navigator Next press), read-only
# mode, offscreen; and the cold start a user pays (bookreviews_cold_bench: from
# the start of the real program to the review window's first paint on a
# private Xvfb display with openbox, the table file's pages evicted before each
# start; median of 9 starts alternating between the tables).
# Targets at 1M: open <= 0.3 s, step <= 0.1 ms median, step 1M/1k <= 2, memory <= 60 MB;
# cold start <= 300 ms and at most 1.3 x the 1k one.
# The tables are made once by `tomeview sample --count` and kept in
# $LP_BUILD_DIR/bench-data.
set -euo pipefail
: "${LP_BUILD_DIR:?set LP_BUILD_DIR to a build directory (scripts/bench does)}"
bench=$LP_BUILD_DIR/bench-bin/bookreviews_table_bench
tomeview=$LP_BUILD_DIR/bin/tomeview
# The "v5" changes whenever the tool's schema does, so stale tables are not reused.
data=$LP_BUILD_DIR/bench-data/bookreviews-v5

table() { # table NAME COUNT -> directory holding a complete table of COUNT reviews
  local dir=$data/$1
  if [ ! -f "$dir/tomeview.db" ] || [ -f "$dir/incomplete" ]; then
    rm -rf "$dir" && mkdir -p "$dir" && touch "$dir/incomplete"
    "$tomeview" sample "$dir" --count "$2" >&2
    rm "$dir/incomplete"
  fi
  echo "$dir"
}

dir1k=$(table 1k 1000)
dir1m=$(table 1m 1000000)
small=$("$bench" "$dir1k")
large=$("$bench" "$dir1m")
window=$LP_BUILD_DIR/bench-bin/bookreviews_window_bench
cold=$LP_BUILD_DIR/bench-bin/bookreviews_cold_bench
wsmall="" wlarge="" wcold=""
if [ -x "$window" ]; then
  wsmall=$("$window" "$dir1k" 2>/dev/null)
  wlarge=$("$window" "$dir1m" 2>/dev/null)
fi
if [ -x "$cold" ]; then
  # A private display of its own, as a user's desktop: Xvfb and openbox.
  source "$(dirname "$0")/../../scripts/xsession.sh"
  lp_start_x 1280x1024
  wcold=$("$cold" "$dir1k" "$dir1m" 9)
fi
get() { sed -n "s/.*\b$2=\([^ ]*\).*/\1/p" <<<"$1"; }

awk -v so="$(get "$small" open_ms)" -v lo="$(get "$large" open_ms)" \
    -v ss="$(get "$small" step_us)" -v ls="$(get "$large" step_us)" \
    -v sr="$(get "$small" raw_row_us)" -v lr="$(get "$large" raw_row_us)" \
    -v sx="$(get "$small" raw_row_excl_us)" -v lx="$(get "$large" raw_row_excl_us)" \
    -v mem="$(get "$large" vmhwm_mb)" \
    -v wso="$(get "$wsmall" window_open_ms)" -v wlo="$(get "$wlarge" window_open_ms)" \
    -v wss="$(get "$wsmall" window_step_us)" -v wls="$(get "$wlarge" window_step_us)" \
    -v wmem="$(get "$wlarge" vmhwm_mb)" \
    -v cs="$(get "$wcold" small_cold_ms)" -v cl="$(get "$wcold" large_cold_ms)" \
    -v csm="$(get "$wcold" small_cold_min_ms)" -v clm="$(get "$wcold" large_cold_min_ms)" \
    -v cr="$(get "$wcold" cold_ratio)" -v cb="$(get "$wcold" cold_budget_ratio)" '
function verdict(ok) { return ok ? "ok" : "MISSED" }
BEGIN {
  printf "%-34s %12s %12s %10s\n", "figure", "1k", "1M", "1M/1k"
  printf "%-34s %12.3f %12.3f %10.2f\n", "open to first display (ms)", so, lo, lo / so
  printf "%-34s %12.3f %12.3f %10.2f\n", "Next step incl. caption (us)", ss, ls, ls / ss
  printf "%-34s %12.3f %12.3f %10.2f\n", "raw SQLite row by rowid (us)", sr, lr, lr / sr
  printf "%-34s %12.3f %12.3f %10.2f\n", "raw row, exclusive locking (us)", sx, lx, lx / sx
  printf "%-34s %12.2f %12.2f\n", "step / raw row", ss / sr, ls / lr
  printf "%-34s %12.2f %12.2f\n", "step / raw row (exclusive)", ss / sx, ls / lx
  printf "%-34s %12s %12.1f\n", "peak memory (MB)", "", mem
  if (wlo != "") {
    printf "%-34s %12.3f %12.3f %10.2f\n", "window: create to first display (ms)", wso, wlo, wlo / wso
    printf "%-34s %12.3f %12.3f %10.2f\n", "window: navigator Next (us)", wss, wls, wls / wss
    printf "%-34s %12.2f %12.2f\n", "window step / raw row", wss / sr, wls / lr
    printf "%-34s %12s %12.1f\n", "window: peak memory (MB)", "", wmem
  }
  if (cl != "") {
    printf "%-34s %12.3f %12.3f %10.2f\n", "cold start to first paint (ms)", cs, cl, cr
    printf "%-34s %12.3f %12.3f %10.2f\n", "cold start, fastest (ms)", csm, clm, clm / csm
  }
  print ""
  printf "target open at 1M <= 300 ms:      %8.1f ms  %s\n", lo, verdict(lo <= 300)
  printf "target step at 1M <= 100 us:      %8.1f us  %s\n", ls, verdict(ls <= 100)
  printf "target step ratio 1M/1k <= 2:     %8.2f     %s\n", ls / ss, verdict(ls / ss <= 2)
  printf "target memory at 1M <= 60 MB:     %8.1f MB  %s\n", mem, verdict(mem <= 60)
  if (wlo != "") {
    printf "window open at 1M <= 300 ms:      %8.1f ms  %s\n", wlo, verdict(wlo <= 300)
    printf "window step at 1M <= 100 us:      %8.1f us  %s\n", wls, verdict(wls <= 100)
    printf "window step ratio 1M/1k <= 2:     %8.2f     %s\n", wls / wss, verdict(wls / wss <= 2)
    printf "window memory at 1M <= 60 MB:     %8.1f MB  %s\n", wmem, verdict(wmem <= 60)
  }
  if (cl != "") {
    printf "cold start 1M / 300 ms <= 1:      %8.2f     %s\n", cb, verdict(cb <= 1)
    printf "cold start ratio 1M/1k <= 1.3:    %8.2f     %s\n", cr, verdict(cr <= 1.3)
  }
}'

# Finding among the million (its own script, so it can run alone).
"$(dirname "$0")/find.sh"
