#!/usr/bin/env bash
# toolbardemo in a Wayland session: weston nested in Xvfb (its X11 backend),
# the program started as a desktop starts it (Wayland and XWayland offered, no
# platform chosen, so it picks XWayland by itself), the pointer and keys
# driven through weston. The drags dock the toolbars at the edges and show
# the dotted outline (drawn without window shapes, which this compositor
# does not show); Esc cancels a drag.
#
# Not here: floating. Weston's window manager places a new window of an X11
# program where it likes, and shows it elsewhere than XWayland reports it,
# so a floating toolbar neither opens at the cursor nor can be found by its
# place.
set -euo pipefail
TD_SESSION=weston
source "$LP_SOURCE_DIR/tests/e2e/toolbardemo_session.sh"

td_session 1024x768
td_launch
[ "$cw x $ch" = "424 x 382" ] || fail "client area $cw x $ch, want 424 x 382"
start="top:399 left:259 bottom:182 floats:0"
expect "start layout" "$start"

zone_top="$((ox + 150)) $((oy - 15))"
zone_right="$((ox + cw - 5)) $((oy + 150))"

# --- the top toolbar to the right edge and back.
drag $((ox + 3)) $((oy + 3)) $zone_right
expect "the top toolbar docks right" "left:259 right:287 bottom:182 floats:0"
drag $((ox + cw - 29)) $((oy + 3)) $zone_top
expect "and back to the top" "$start"

# --- the outline mid-drag, dotted, clear of the pointer at its corner (the
# compositor's screen shows the pointer); Esc takes it away and the release
# changes nothing.
mx=$((ox + 100)) my=$((oy + 200))
xdotool mousemove $((ox + 3)) $((oy + 3)) mousedown 1
for i in 1 2 3 4; do
  xdotool mousemove $((ox + 3 + (mx - ox - 3) * i / 4)) $((oy + 3 + (my - oy - 3) * i / 4))
  sleep 0.03
done
for i in $(seq 40); do
  shot
  [ "$(colours $((mx + 24)) "$my" 276 1)" = "#000000 #FFFFFF " ] &&
    [ "$(colours "$mx" $((my + 26)) 1 26)" = "#000000 #FFFFFF " ] && break
  sleep 0.1
done
[ "$(colours $((mx + 24)) "$my" 276 1)" = "#000000 #FFFFFF " ] ||
  fail "no dotted outline mid-drag: '$(colours $((mx + 24)) "$my" 276 1)'"
echo "ok: the dotted outline follows the drag"
xdotool key Escape
for i in $(seq 40); do
  shot
  [ "$(colours $((mx + 24)) "$my" 276 1)" = "#EFEFEF " ] && break
  sleep 0.1
done
[ "$(colours $((mx + 24)) "$my" 276 1)" = "#EFEFEF " ] || fail "Esc left the outline"
xdotool mouseup 1
expect "Esc cancels the drag" "$start"

kill -0 "$pid" || fail "toolbardemo ended early"
echo "PASS"
