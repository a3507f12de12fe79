#!/usr/bin/env bash
# toolbardemo's figures, in a real X window (private Xvfb + openbox):
# - launch to first paint of the demo window beside a bare Qt window with the
#   same widgets, medians of RUNS (default 30) launches each, measured
#   alternately in one process (target: ratio at most 1.5);
# - a drag of 200 moves by real input (xdotool) over the form: paint events
#   of the form, its toolbars and their windows while the outline moves
#   (target: 0), and the mean time to deliver one move, handler included
#   (target: at most 1 ms), beside the same drag moving a bare frameless
#   window (baseline, for the ratio);
# and, on the offscreen platform, one BuildControls of the 16-line toolbar
# with the machine's whole font list beside a plain Qt row of the same widgets
# rebuilt the same way, medians of BUILDS (default 200) builds each (targets:
# at most 2 ms, ratio at most 1.5).
set -euo pipefail
: "${LP_BUILD_DIR:?set LP_BUILD_DIR to a build directory (scripts/bench does)}"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/xsession.sh"
bench=$LP_BUILD_DIR/bench-bin
runs=${RUNS:-30}

build=$(QT_QPA_PLATFORM=offscreen "$bench/toolbardemo_build_bench" "${BUILDS:-200}" 2>/dev/null)
getb() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$build"; }
awk -v b="$(getb build_ms)" -v p="$(getb plain_ms)" -v r="$(getb ratio)" -v f="$(getb fonts)" \
  -v n="$(getb runs)" 'BEGIN {
  printf "BuildControls of the 16-line toolbar (%d fonts), median of %d builds:\n", f, n
  printf "  toolbar build               %8.3f ms (target: at most 2 ms) %s\n", b, (b <= 2 ? "ok" : "MISSED")
  printf "  plain Qt row (baseline)     %8.3f ms\n", p
  printf "  ratio %.2f (target: at most 1.5) %s\n", r, (r <= 1.5 ? "ok" : "MISSED")
}'

if ! command -v Xvfb >/dev/null || ! command -v openbox >/dev/null || ! command -v xdotool >/dev/null; then
  echo "Xvfb, openbox or xdotool missing: no figures" >&2
  exit 0
fi
lp_start_x 1024x768
get() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2"; }

out=$(QT_QPA_PLATFORM=xcb "$bench/toolbardemo_launch_bench" "$runs" 2>/dev/null)
awk -v d="$(get demo_ms "$out")" -v b="$(get bare_ms "$out")" -v r="$(get ratio "$out")" \
  -v n="$(get runs "$out")" 'BEGIN {
  printf "launch to first paint, median of %d launches:\n", n
  printf "  toolbardemo window          %8.2f ms\n", d
  printf "  bare Qt window (baseline)   %8.2f ms\n", b
  printf "  ratio %.2f (target: at most 1.5) %s\n", r, (r <= 1.5 ? "ok" : "MISSED")
}'

# The drag: the program says where to press; 200 moves in a loop over the
# form's middle, far from its edges, so the outline floats all the way.
coproc DRAG { QT_QPA_PLATFORM=xcb "$bench/toolbardemo_drag_bench" 2>/dev/null; }
drag_once() {
  local line x y i
  read -r -t 60 line <&"${DRAG[0]}" || { echo "the drag benchmark did not start" >&2; exit 1; }
  read -r _ x y <<<"$line"
  xdotool mousemove "$x" "$y" mousedown 1
  for ((i = 0; i < 200; i++)); do
    xdotool mousemove $((560 + (i % 20) * 6)) $((330 + (i / 20) * 6))
  done
  xdotool mouseup 1
  read -r -t 60 line <&"${DRAG[0]}" || { echo "no figures from the drag" >&2; exit 1; }
  echo "$line"
}
drag=$(drag_once)
base=$(drag_once)
wait "$DRAG_PID" 2>/dev/null || true
awk -v n="$(get moves "$drag")" -v p="$(get paints "$drag")" -v m="$(get move_ms "$drag")" \
  -v bn="$(get moves "$base")" -v bm="$(get move_ms "$base")" 'BEGIN {
  printf "a drag of 200 moves (%d delivered; baseline %d):\n", n, bn
  printf "  paint events of the form and toolbars  %d (target: 0) %s\n", p, (p == 0 ? "ok" : "MISSED")
  printf "  toolbar outline, per move     %8.4f ms (target: at most 1 ms) %s\n", m, (m <= 1 ? "ok" : "MISSED")
  printf "  bare moving window (baseline) %8.4f ms\n", bm
  if (bm > 0) printf "  ratio %.2f\n", m / bm
}'
