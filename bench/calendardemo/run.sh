#!/usr/bin/env bash
# Launch to first paint of calendardemo's window (built, shown, its calendar
# painted) beside a bare Qt window with the same seven widgets whose calendar
# area paints nothing, measured alternately in one process; medians of RUNS
# (default 40) launches each.
#
# The target (ratio at most 1.5) is for a real X window (private Xvfb +
# openbox), where a launch includes mapping the window and its first expose.
# The same pair on Qt's offscreen platform shows the CPU work alone (building
# the components, painting 49 cells with their texts twice); it is printed
# for information, without a target.
set -euo pipefail
: "${LP_BUILD_DIR:?set LP_BUILD_DIR to a build directory (scripts/bench does)}"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/xsession.sh"
bench=$LP_BUILD_DIR/bench-bin/calendardemo_launch_bench
runs=${RUNS:-40}

report() { # LABEL OUTPUT TARGETED
  local get
  get() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2"; }
  awk -v label="$1" -v d="$(get calendar_ms "$2")" -v b="$(get bare_ms "$2")" \
      -v r="$(get ratio "$2")" -v n="$(get runs "$2")" -v t="$3" 'BEGIN {
    printf "%s, median of %d launches:\n", label, n
    printf "  calendardemo window        %8.2f ms\n", d
    printf "  bare Qt window (baseline)  %8.2f ms\n", b
    if (t) printf "  ratio %.2f (target: at most 1.5) %s\n", r, (r <= 1.5 ? "ok" : "MISSED")
    else printf "  ratio %.2f (information only)\n", r
  }'
}

if command -v Xvfb >/dev/null && command -v openbox >/dev/null; then
  lp_start_x
  report "launch to first paint in a real X window" \
    "$(QT_QPA_PLATFORM=xcb "$bench" "$runs" 2>/dev/null)" 1
else
  echo "Xvfb or openbox missing: no real-window figure" >&2
fi
report "the same, offscreen (CPU work only)" \
  "$(QT_QPA_PLATFORM=offscreen "$bench" "$runs" 2>/dev/null)" 0
