#!/usr/bin/env bash
# bookreviews with the desktop's font dpi at 144 and scaling off: the layer's
# fonts keep their 96-dpi pixel sizes, and the rating groups must keep them
# too: every circle, item text and title exactly as at 96 dpi. (The style
# grows its circles with the font dpi; at 144 dpi they pushed "Good" into the
# next item's circle, and the group titles took the desktop's larger font.)
set -euo pipefail
source "$LP_SOURCE_DIR/tests/e2e/bookreviews_session.sh"

unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR
export QT_ENABLE_HIGHDPI_SCALING=0

# ratings FILE: the four rating groups (245 x 32 each, 28 apart, from (139,
# 160) of the scroll box) as the screen shows them, once two looks agree.
ratings() {
  local i
  for i in $(seq 20); do
    sleep 0.2
    "$import_im" -window root "$work/screen.png"
    "$convert_im" "$work/screen.png" -crop "245x116+$((ox + sx + 139))+$((oy + sy + 160))" \
      +repage "$1"
    [ -f "$1.last" ] && cmp -s "$1" "$1.last" && return 0
    cp "$1" "$1.last"
  done
}

unset QT_FONT_DPI
start
ratings "$work/at96.png"
stop

QT_FONT_DPI=144 start
ratings "$work/at144.png"
stop

differ=$("$(lp_im compare)" -metric AE "$work/at96.png" "$work/at144.png" null: 2>&1 || true)
echo "pixels that differ: $differ"
if [ "$differ" != 0 ]; then
  [ -n "${LP_E2E_KEEP:-}" ] && cp "$work/at96.png" "$work/at144.png" "$LP_E2E_KEEP/"
  fail "the rating groups at 144 dpi differ from 96 dpi"
fi
echo "PASS"
