#!/usr/bin/env bash
# toolbardemo in a real X window (Xvfb + openbox) driven by real xdotool drags:
# the start layout, every toolbar docked at every edge and floated again, the
# outline during a drag and after it, the show/hide dialog, and a floating
# toolbar kept within reach at a screen edge and when the screen shrinks.
# Layout is read from screenshot pixels (toolbardemo_session.sh).
set -euo pipefail
source "$LP_SOURCE_DIR/tests/e2e/toolbardemo_session.sh"

td_session 1024x768
td_launch
[ "$cw x $ch" = "424 x 382" ] || fail "client area $cw x $ch, want 424 x 382"

# --- the start: top 399 long, left 259, bottom 182; both bands 32 high (the
# top one's shadow at y 31, the bottom one's light at ch - 32).
expect "start layout: top 399 x 32, left 32 x 259, bottom 182 x 32" "top:399 left:259 bottom:182 floats:0"
[ "$(pixel 212 31)$(pixel 212 32)$(pixel 212 $((ch - 33)))$(pixel 212 $((ch - 32)))" = \
  "#B8B8B8#EFEFEF#EFEFEF#FFFFFF" ] || fail "the bands are not 32 high"

# --- a drag shows its outline at the cursor and leaves nothing behind. The
# top toolbar is pressed in its margin and carried to the middle of the form
# (no edge near): a floating outline, 399 x 52, dotted dark and light.
mx=$((ox + 100)) my=$((oy + 200))
xdotool mousemove $((ox + 3)) $((oy + 3)) mousedown 1
for i in 1 2 3 4; do xdotool mousemove $((ox + 3 + (mx - ox - 3) * i / 4)) $((oy + 3 + (my - oy - 3) * i / 4)); sleep 0.03; done
outline_shown() {
  shot
  local top left
  top=$(colours "$mx" "$my" 300 1)
  left=$(colours "$mx" "$my" 1 52)
  [ "$top" = "#000000 #FFFFFF " ] && [ "$left" = "#000000 #FFFFFF " ] ||
    { echo "top edge '$top', left edge '$left'"; return 1; }
  [ "$(colours "$mx" $((my + 52)) 300 1)" = "#EFEFEF " ] || { echo "below the outline"; return 1; }
}
for i in $(seq 30); do msg=$(outline_shown) && break; sleep 0.1; done
outline_shown >/dev/null || fail "outline mid-drag: $msg"
echo "ok: the outline shows mid-drag, 399 x 52 at the cursor"
for i in 1 2 3 4; do xdotool mousemove $((mx + (20 - mx) * i / 4)) $((my + (630 - my) * i / 4)); sleep 0.03; done
xdotool mouseup 1
expect "the top toolbar floats; its band is gone" "left:259 bottom:182 floats:1"
[ "$(colours "$mx" "$my" 300 1)" = "#EFEFEF " ] || fail "the outline left a trail"
echo "ok: no outline after the release"
read -r fx fy fw fh < <(window_geometry "$(xdotool search --onlyvisible --name '^Floating Toolbar$')")
[ "$fx $fy $fw $fh" = "20 630 399 52" ] || fail "floating window at $fx $fy $fw $fh, want 20 630 399 52"
echo "ok: the floating window's corner at the cursor, 399 x 52"

# --- float the other two as well, then dock each toolbar at each edge and
# float it again. Floating places (window corners) per toolbar, away from
# the form and from each other; lengths across and along.
drag $((ox + 3)) $((oy + 3)) 20 700                 # left toolbar
expect "the left toolbar floats" "bottom:182 floats:2"
drag $((ox + 3)) $((oy + ch - 29)) 480 700          # bottom toolbar
expect "the bottom toolbar floats" "floats:3"

# Screen points inside each edge's zone (the host's outer frame is a pixel or
# a title bar away from the client area), and where a docked toolbar is
# pressed: its margin, 2 pixels in from its corner.
declare -A zone=([left]="$((ox + 5)) $((oy + 150))" [right]="$((ox + cw - 5)) $((oy + 150))"
  [top]="$((ox + 150)) $((oy - 15))" [bottom]="$((ox + 150)) $((oy + ch + 2))")
declare -A grip=([left]="$((ox + 3)) $((oy + 3))" [right]="$((ox + cw - 29)) $((oy + 3))"
  [top]="$((ox + 3)) $((oy + 3))" [bottom]="$((ox + 3)) $((oy + ch - 29))")
# name   float-x float-y  horizontal-length vertical-length
toolbars=("FloatPnl1 20 630 399 287" "FloatPnl2 20 700 269 259" "FloatPnl3 480 700 182 55")
for t in "${toolbars[@]}"; do
  read -r name fx fy horz vert <<<"$t"
  for edge in left top right bottom; do
    len=$horz
    case $edge in left | right) len=$vert ;; esac
    drag $((fx + 60)) $((fy + 10)) ${zone[$edge]}    # by the caption strip
    expect "$name docks $edge" "$edge:$len floats:2"
    drag ${grip[$edge]} "$fx" "$fy"
    expect "$name floats again from $edge" "floats:3"
  done
done

# --- the show/hide dialog: three boxes, all ticked; each switches its
# toolbar at once. Dock the left toolbar again first.
drag 80 710 ${zone[left]}
expect "the second toolbar docks left" "left:259 floats:2"
xdotool mousemove $((ox + 123)) $((oy + 145)) click 1 # "Show/Hide Toolbars (Demo)"
dlg=
for i in $(seq 50); do
  dlg=$(xdotool search --onlyvisible --name '^Show/Hide Toolbars$' 2>/dev/null | sed -n 1p) && [ -n "$dlg" ] && break
  sleep 0.1
done
[ -n "$dlg" ] || fail "the dialog did not open"
# It opens at the screen's centre, over the form; moved aside so that the
# form's bands can be seen.
xdotool windowmove "$dlg" 0 520
for i in $(seq 50); do
  read -r dx dy < <(lp_client_origin "$dlg")
  [ "$dx" -lt 20 ] && [ "$dy" -gt 500 ] && break
  sleep 0.1
done
read -r _ _ dw dh < <(window_geometry "$dlg")
[ "$dw x $dh" = "323 x 221" ] || fail "dialog client $dw x $dh, want 323 x 221"
# The boxes' indicators: a box 21 high at left 4, top 2 + 21 i in the scroll
# box (left 2, top 3, a 2-pixel sunken border); a tick is dark pixels inside.
box_x=$((dx + 2 + 2 + 4))
box_y() { echo $((dy + 3 + 2 + 2 + 21 * $1)); }
ticked() { # I: the indicator of box I shows a tick
  shot
  local c
  c=$(colours $((box_x + 3)) $(($(box_y "$1") + 7)) 8 8)
  [[ "$c" == *"#000000"* || "$c" == *"#1"* || "$c" == *"#2"* || "$c" == *"#3"* ]]
}
for b in 0 1 2; do
  for i in $(seq 30); do ticked "$b" && break; sleep 0.1; done
  ticked "$b" || fail "box $b is not ticked"
done
echo "ok: the dialog lists three ticked boxes"
click_box() { xdotool mousemove $((box_x + 40)) $(($(box_y "$1") + 10)) click 1; }
# (Clicks on one box stay apart in time: two quick ones make a double click.)
click_box 1
expect "clearing the second box hides the docked toolbar and its band" "floats:2"
! ticked 1 || fail "the second box still shows its tick"
sleep 0.6
click_box 1
expect "ticking it shows both again" "left:259 floats:2"
click_box 0
expect "clearing the first box hides the floating toolbar's window" "left:259 floats:1"
sleep 0.6
click_box 0
expect "ticking it shows the window again" "left:259 floats:2"
# (Shown and placed are two steps for the window system: the place may land
# a moment after the window shows.)
for i in $(seq 30); do
  f1=
  for id in $(xdotool search --onlyvisible --name '^Floating Toolbar$'); do
    read -r x y w h < <(window_geometry "$id")
    [ "$w" = 399 ] && f1="$x $y"
  done
  [ "$f1" = "0 0" ] && break
  sleep 0.1
done
[ "$f1" = "0 0" ] || fail "the first toolbar's window at '$f1', want FloatPosX/Y 0 0"
echo "ok: shown again at (FloatPosX, FloatPosY)"
xdotool mousemove $((dx + 242 + 38)) $((dy + 4 + 12)) click 1 # "&Close"
for i in $(seq 50); do xdotool search --onlyvisible --name '^Show/Hide Toolbars$' >/dev/null 2>&1 || break; sleep 0.1; done
! xdotool search --onlyvisible --name '^Show/Hide Toolbars$' >/dev/null 2>&1 || fail "the dialog stayed"
expect "closing the dialog leaves the toolbars as set" "left:259 floats:2"

# --- a floating toolbar is never out of reach: released at the screen's
# bottom-right corner it stays whole on the screen, and when the screen
# shrinks under it, it moves back inside.
drag 60 10 1020 764
find_first() {
  local id x y w h
  for id in $(xdotool search --onlyvisible --name '^Floating Toolbar$'); do
    read -r x y w h < <(window_geometry "$id")
    [ "$w" = 399 ] && { echo "$x $y"; return; }
  done
}
for i in $(seq 30); do [ "$(find_first)" = "625 716" ] && break; sleep 0.1; done
[ "$(find_first)" = "625 716" ] || fail "at the corner: window at '$(find_first)', want 625 716"
echo "ok: released at the screen's corner, the window stays on the screen"
xrandr --fb 800x600 >/dev/null 2>&1 || true
for i in $(seq 50); do [ "$(find_first)" = "401 548" ] && break; sleep 0.1; done
[ "$(find_first)" = "401 548" ] || fail "after the screen shrank: window at '$(find_first)', want 401 548"
echo "ok: the screen shrank to 800 x 600; the window moved back inside"

kill -0 "$pid" || fail "toolbardemo ended early"
echo "PASS"
