#!/usr/bin/env bash
# toolbardemo on a small screen at scale factor 2 (1024 x 768 pixels, 512 x
# 384 in the program's own): the main window, laid out 432 x 409 at (410,
# 188), must open whole inside the work area, caption buttons included; and
# the toolbar's glyphs must show the icon theme's detail at two pixels per
# layer pixel, not 16-pixel glyphs doubled pixel for pixel (every 2 x 2 block
# of the screen one colour).
set -euo pipefail
source "$LP_SOURCE_DIR/tests/e2e/toolbardemo_session.sh"

td_session 1024x768
export QT_SCALE_FACTOR=2
unset QT_ENABLE_HIGHDPI_SCALING QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR
td_launch

# The outer frame, from the client area and the frame the window manager
# reports, against the work area.
read -r x y w h < <(window_geometry "$win")
read -r fl fr ft fb < <(xprop -id "$win" _NET_FRAME_EXTENTS | tr -d ',' | awk '{print $3, $4, $5, $6}')
read -r ax ay aw ah < <(xprop -root _NET_WORKAREA | tr -d ',' | awk '{print $3, $4, $5, $6}')
echo "frame: $((x - fl)),$((y - ft)) to $((x + w + fr)),$((y + h + fb)); work area: $ax,$ay ${aw}x$ah"
[ $((x - fl)) -ge "$ax" ] && [ $((y - ft)) -ge "$ay" ] || fail "the window starts off the work area"
[ $((x + w + fr)) -le $((ax + aw)) ] && [ $((y + h + fb)) -le $((ay + ah)) ] ||
  fail "the window ends off the work area: its caption buttons cannot be reached"
echo "ok: the main window opens inside the work area"

# The first button of the top toolbar stands at (5, 5) of the client area, its
# 16 x 16 glyph at (8, 8): 32 x 32 screen pixels from (16, 16). Counted there:
# the 2 x 2 blocks holding more than one colour (none for a glyph doubled or
# missing), and the colours in all (a blank button shows its face only).
glyph() {
  shot
  "$convert_im" "$work/shot.png" -crop "32x32+$((ox + 16))+$((oy + 16))" +repage -depth 8 \
    -compress none ppm:- | awk '
    NR <= 3 { next }
    { for (f = 1; f <= NF; f++) t[k++] = $f }
    END {
      for (i = 0; i < 32 * 32; i++) c[t[3 * i] "," t[3 * i + 1] "," t[3 * i + 2]] = 1
      for (y = 0; y < 32; y += 2)
        for (x = 0; x < 32; x += 2) {
          a = 3 * (y * 32 + x); b = a + 3; d = a + 3 * 32; e = d + 3
          for (j = 0; j < 3; j++)
            if (t[a + j] != t[b + j] || t[a + j] != t[d + j] || t[a + j] != t[e + j]) { fine++; break }
        }
      printf "%d %d\n", fine, length(c)
    }'
}
read -r fine colours < <(glyph)
echo "glyph: $fine of 256 blocks with detail, $colours colours"
[ "$colours" -gt 4 ] || fail "the first button shows no glyph"
[ "$fine" -ge 16 ] || fail "the glyph is a small bitmap doubled pixel for pixel"
echo "ok: the glyph shows the icon's own detail"

kill -0 "$pid" || fail "toolbardemo ended early"
echo "PASS"
