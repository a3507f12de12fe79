#!/usr/bin/env bash
# toolbardemo: a floating toolbar is never lost when the screen shrinks under
# it. Many times in a row: the screen grows back, the toolbar is dropped in
# its bottom-right corner, the screen shrinks to 800 x 600, and the window
# must stand whole inside the new screen, where the X server says it is.
set -euo pipefail
source "$LP_SOURCE_DIR/tests/e2e/toolbardemo_session.sh"

td_session 1024x768
td_launch
expect "start layout" "top:399 left:259 bottom:182 floats:0"

# first_float: "X Y W H" of the top toolbar's floating window (399 wide), as
# the X server reports its client area.
first_float() {
  local id
  for id in $(xdotool search --onlyvisible --name '^Floating Toolbar$' 2>/dev/null); do
    read -r x y w h < <(window_geometry "$id")
    [ "$w" = 399 ] && { echo "$x $y $w $h"; return; }
  done
}
# wait_float WANT: the window comes to WANT.
wait_float() {
  local i
  for i in $(seq 50); do [ "$(first_float)" = "$1" ] && return 0; sleep 0.1; done
  fail "$2: window at '$(first_float)', want '$1'"
}

# Each round the top toolbar leaves its band for the screen's corner, so its
# floating window is shown again and placed in one step (where Qt's record
# of a window's place was seen to lag), and is kept whole on the screen;
# the screen shrinks to 800 x 600 and the window must move inside; the
# screen grows back and the toolbar goes back to its band.
for round in 1 2 3 4 5 6; do
  drag $((ox + 3)) $((oy + 3)) 1020 764
  wait_float "625 716 399 52" "round $round, at the corner"
  xrandr --fb 800x600 >/dev/null 2>&1 || true
  wait_float "401 548 399 52" "round $round, after the screen shrank"
  xrandr --fb 1024x768 >/dev/null 2>&1 || true
  drag 460 558 $((ox + 150)) $((oy - 15)) # by its caption strip into the top zone
  expect "round $round, back in its band" "top:399 left:259 bottom:182 floats:0"
  echo "ok: round $round"
done

kill -0 "$pid" || fail "toolbardemo ended early"
echo "PASS"
