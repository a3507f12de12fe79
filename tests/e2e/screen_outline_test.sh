#!/usr/bin/env bash
# The screen canvas's focus rectangle in a real X session: drawn over a window
# of our program and over a window of another program, dotted (dark and light
# pixels), gone when drawn again, and no trail after a long drag.
set -euo pipefail
source "$LP_SOURCE_DIR/scripts/xsession.sh"

probe=$LP_BUILD_DIR/test-bin/screen_outline_probe
lp_probe_session 800x600

convert_im=$(lp_im convert)
import_im=$(lp_im import)
compare_im=$(lp_im compare)
fail() { echo "FAIL: $*" >&2; exit 1; }

lp_probe_start ours "$probe"
lp_probe_start other "$probe"
ours() { lp_probe_ask ours "$1"; }
other() { lp_probe_ask other "$1"; }

# Blue window of ours at 100,100 (300 x 200); green window of the other
# program over part of it at 250,150 (300 x 200).
read -r _ x y w h < <(ours "window 100 100 300 200 0000ff")
[ "$x $y $w $h" = "100 100 300 200" ] || fail "our window at $x $y $w $h"
read -r _ x y w h < <(other "window 250 150 300 200 00ff00")
[ "$x $y $w $h" = "250 150 300 200" ] || fail "the other window at $x $y $w $h"

shot() { "$import_im" -window root "$work/$1.png"; }
# colours PNG X Y W H: the distinct colours of a region, sorted, one line.
colours() {
  "$convert_im" "$1" -crop "${4}x${5}+$2+$3" +repage -unique-colors -depth 8 txt:- |
    awk 'NR > 1 { print $3 }' | sort | tr '\n' ' '
}
# same_as_before NAME: the screen equals the first screenshot, pixel for pixel.
same_as_before() {
  local i diff
  for i in $(seq 40); do
    shot "$1"
    diff=$("$compare_im" -metric AE "$work/before.png" "$work/$1.png" null: 2>&1 || true)
    [ "$diff" = "0" ] && return 0
    sleep 0.1
  done
  fail "$1: $diff pixels differ from the screen before any outline"
}
# until_ok NAME CHECK...: retries a check on fresh screenshots (the windows
# paint a moment after the command).
until_ok() {
  local name=$1 i msg; shift
  for i in $(seq 40); do
    shot now
    if msg=$("$@" 2>&1); then echo "ok: $name"; return 0; fi
    sleep 0.1
  done
  fail "$name: $msg"
}

shot before
[ "$(colours "$work/before.png" 110 110 100 20)" = "#0000FF " ] || fail "our window is not blue"
[ "$(colours "$work/before.png" 400 300 100 20)" = "#00FF00 " ] || fail "the other window is not green"

# An outline from (150,120) to (500,320): its top edge runs over our window,
# its bottom edge over the other program's.
ours "outline 150 120 500 320" >/dev/null
outline_shown() {
  local top bottom inside
  top=$(colours "$work/now.png" 160 120 80 1)
  bottom=$(colours "$work/now.png" 300 319 150 1)
  inside=$(colours "$work/now.png" 160 122 80 1)
  [ "$top" = "#000000 #FFFFFF " ] || { echo "top edge over our window: $top"; return 1; }
  [ "$bottom" = "#000000 #FFFFFF " ] || { echo "bottom edge over the other window: $bottom"; return 1; }
  [ "$inside" = "#0000FF " ] || { echo "inside the outline: $inside"; return 1; }
}
until_ok "the outline shows dotted over both programs' windows" outline_shown

ours "outline 150 120 500 320" >/dev/null
same_as_before "erased"
echo "ok: drawn again at the same place, the screen is as before"

# A drag of 150 moves across both windows, then the last outline erased.
ours "drag 120 110 200 100 150 2 1" >/dev/null
ours "outline 420 260 620 360" >/dev/null
same_as_before "after-drag"
echo "ok: no trail after a long drag"

kill -0 "$LP_PROBE_PID_ours" && kill -0 "$LP_PROBE_PID_other" || fail "a probe ended early"
echo "PASS"
