#!/usr/bin/env bash
# toolbardemo's figures. What the user waits for, in a real X session (a
# private Xvfb + openbox), each beside its baseline or goal:
# - the cold launch: a new toolbardemo process to the end of its window's
#   first paint, against toolbardemo_bare (the same widgets in plain Qt)
#   started the same way; medians of RUNS (default 40) starts each,
#   alternating (target: ratio of the medians at most 1.2);
# - a release, dock -> float and float -> dock, by real input (XTest): from
#   the button's release to the new layout repainted and the X server done
#   with it; CYCLES (default 30) of each (target: mean at most 4 ms);
# - a drag move, by real input: from the motion to the outline moved and
#   repainted, against a plain top-level window moved and repainted by the
#   same moves; MOVES (default 200) each, in alternating blocks (target:
#   ratio of the means at most 1.1);
# and, supplementary, the CPU side: the demo window built and painted in a
# warm process beside the bare widgets (same RUNS), and one BuildControls of
# the 16-line toolbar beside a plain Qt row on the offscreen platform,
# medians of BUILDS (default 200) builds (targets: at most 2 ms, ratio at
# most 1.5).
# LP_BENCH_BREAKDOWN=1 adds where the time of a release and of a move went.
set -euo pipefail
: "${LP_BUILD_DIR:?set LP_BUILD_DIR to a build directory (scripts/bench does)}"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/xsession.sh"
bench=$LP_BUILD_DIR/bench-bin
runs=${RUNS:-40}
get() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2"; }

build=$(QT_QPA_PLATFORM=offscreen "$bench/toolbardemo_build_bench" "${BUILDS:-200}" 2>/dev/null)
awk -v b="$(get build_ms "$build")" -v p="$(get plain_ms "$build")" -v r="$(get ratio "$build")" \
  -v f="$(get fonts "$build")" -v n="$(get runs "$build")" 'BEGIN {
  printf "BuildControls of the 16-line toolbar (%d fonts), median of %d builds:\n", f, n
  printf "  toolbar build               %8.3f ms (target: at most 2 ms) %s\n", b, (b <= 2 ? "ok" : "MISSED")
  printf "  plain Qt row (baseline)     %8.3f ms\n", p
  printf "  ratio %.2f (target: at most 1.5) %s\n", r, (r <= 1.5 ? "ok" : "MISSED")
}'

if ! command -v Xvfb >/dev/null || ! command -v openbox >/dev/null; then
  echo "Xvfb or openbox missing: no figures on a display" >&2
  exit 0
fi
lp_start_x 1600x900
export QT_QPA_PLATFORM=xcb

cold=$("$bench/toolbardemo_cold_bench" "$runs")
awk -v d="$(get demo_ms "$cold")" -v b="$(get bare_ms "$cold")" -v r="$(get ratio "$cold")" \
  -v dl="$(get demo_min_ms "$cold")" -v dp="$(get demo_p95_ms "$cold")" \
  -v dm="$(get demo_max_ms "$cold")" -v bl="$(get bare_min_ms "$cold")" \
  -v bp="$(get bare_p95_ms "$cold")" -v bm="$(get bare_max_ms "$cold")" \
  -v n="$(get runs "$cold")" 'BEGIN {
  printf "cold launch to first paint, %d starts each:    median     min     p95     max\n", n
  printf "  toolbardemo                              %8.1f %7.1f %7.1f %7.1f ms\n", d, dl, dp, dm
  printf "  bare Qt program (baseline)               %8.1f %7.1f %7.1f %7.1f ms\n", b, bl, bp, bm
  printf "  ratio of the medians %.2f (target: at most 1.2) %s\n", r, (r <= 1.2 ? "ok" : "MISSED")
}'

warm=$("$bench/toolbardemo_launch_bench" "$runs" 2>/dev/null)
awk -v d="$(get demo_ms "$warm")" -v b="$(get bare_ms "$warm")" -v r="$(get ratio "$warm")" 'BEGIN {
  printf "the window built to its first paint in a warm process (medians):\n"
  printf "  demo window %.2f ms, bare widgets %.2f ms, ratio %.2f\n", d, b, r
}'

if [ ! -x "$bench/toolbardemo_input_bench" ]; then
  echo "toolbardemo_input_bench not built (xcb-xtest missing): no release and drag figures" >&2
  exit 0
fi
release=$("$bench/toolbardemo_input_bench" release "${CYCLES:-30}")
awk -v fm="$(get dock_float_mean_ms "$release")" -v fp="$(get dock_float_p95_ms "$release")" \
  -v fx="$(get dock_float_max_ms "$release")" -v fh="$(get dock_float_handler_ms "$release")" \
  -v dm="$(get float_dock_mean_ms "$release")" -v dp="$(get float_dock_p95_ms "$release")" \
  -v dx="$(get float_dock_max_ms "$release")" -v dh="$(get float_dock_handler_ms "$release")" \
  -v n="$(get cycles "$release")" 'BEGIN {
  printf "a release, to the new layout repainted, %d of each:  mean     p95     max  (handler)\n", n
  printf "  dock -> float                          %8.2f %7.2f %7.2f  (%.2f) ms %s\n", fm, fp, fx, fh, (fm <= 4 ? "ok" : "MISSED")
  printf "  float -> dock                          %8.2f %7.2f %7.2f  (%.2f) ms %s\n", dm, dp, dx, dh, (dm <= 4 ? "ok" : "MISSED")
  printf "  (target: mean at most 4 ms)\n"
}'

drag=$("$bench/toolbardemo_input_bench" drag "${MOVES:-200}")
awk -v dm="$(get drag_mean_ms "$drag")" -v dd="$(get drag_median_ms "$drag")" \
  -v dp="$(get drag_p95_ms "$drag")" -v dx="$(get drag_max_ms "$drag")" \
  -v bm="$(get bare_mean_ms "$drag")" -v bd="$(get bare_median_ms "$drag")" \
  -v bp="$(get bare_p95_ms "$drag")" -v bx="$(get bare_max_ms "$drag")" \
  -v r="$(get ratio "$drag")" -v rd="$(get median_ratio "$drag")" \
  -v o="$(get outline_paints "$drag")" -v f="$(get form_paints "$drag")" \
  -v n="$(get moves "$drag")" 'BEGIN {
  printf "a drag move, to the outline moved and repainted, %d moves:  mean  median     p95     max\n", n
  printf "  toolbar outline                        %8.3f %7.3f %7.3f %7.3f ms\n", dm, dd, dp, dx
  printf "  plain moving window (baseline)         %8.3f %7.3f %7.3f %7.3f ms\n", bm, bd, bp, bx
  printf "  ratio of the means %.2f (target: at most 1.1) %s; of the medians %.2f\n", r, (r <= 1.1 ? "ok" : "MISSED"), rd
  printf "  paints in the program per move %.2f; of the form and its toolbars %d (target: 0) %s\n", o, f, (f == 0 ? "ok" : "MISSED")
}'
