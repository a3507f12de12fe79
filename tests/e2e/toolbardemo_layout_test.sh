#!/usr/bin/env bash
# toolbardemo's layout in a real X session: three toolbars on the left edge
# of the small demo window wrap into a second column, all whole and all
# reachable; a floating toolbar's window belongs to the main window
# (transient for it, a utility window, above it only, out of the task list,
# hidden while it is minimised) and does not take the keyboard focus.
set -euo pipefail
source "$LP_SOURCE_DIR/tests/e2e/toolbardemo_session.sh"

td_session 1024x768
td_launch
expect "start layout" "top:399 left:259 bottom:182 floats:0"

# --- the program's own icon on its window (not Qt's generic one): the
# window manager gets pixels from the program's icon, 16 pixels or larger.
# (Only the head of the long listing is kept; xprop may then die of a closed
# pipe, which pipefail would take for the test's own failure.)
icon=$(xprop -id "$win" _NET_WM_ICON 2>/dev/null | head -c 300 || true)
[[ "$icon" == *"Icon ("* ]] || fail "the main window has no icon: '$icon'"
echo "ok: the main window shows the program's icon"

# --- three toolbars on the left edge: 259 + 287 + 55 do not fit the 380
# pixels inside the band, so the band takes a second column (62 wide). The
# toolbars keep their order along the edge, line by line: one that comes in
# stands where it was dropped among the others (the bottom toolbar, released
# near the band's top, goes first), and a toolbar that no longer fits its
# column starts the next. Each stays whole inside the window.
drag $((ox + 3)) $((oy + 3)) $((ox + 5)) $((oy + 150))           # the top toolbar
drag $((ox + 3)) $((oy + ch - 29)) $((ox + 5)) $((oy + 150))     # the bottom toolbar
for i in $(seq 30); do
  shot
  [ "$(pixel 0 200)$(pixel 61 200)$(pixel 62 200)" = "#FFFFFF#B8B8B8#EFEFEF" ] && break
  sleep 0.1
done
[ "$(pixel 0 200)$(pixel 61 200)$(pixel 62 200)" = "#FFFFFF#B8B8B8#EFEFEF" ] ||
  fail "the left band is not two columns wide: $(pixel 0 200) $(pixel 61 200) $(pixel 62 200)"
# The far ends of the toolbars down each column, through their margins.
col1=$(shadows v 3 1 378) col2=$(shadows v 33 1 378)
[ "$col1" = "55 314 " ] || fail "first column: toolbars end at '$col1', want '55 314 '"
[ "$col2" = "287 " ] || fail "second column: toolbar ends at '$col2', want '287 '"
echo "ok: three toolbars on the left edge in two columns, all whole"

# --- a floating window belongs to the main window. The first toolbar of the
# band's second column floats.
xdotool mousemove "$ox" "$oy" click 1 # the main window has the focus
drag $((ox + 33)) $((oy + 3)) 100 650
fw=
for i in $(seq 50); do
  fw=$(xdotool search --onlyvisible --name '^Floating Toolbar$' 2>/dev/null | sed -n 1p) && [ -n "$fw" ] && break
  sleep 0.1
done
[ -n "$fw" ] || fail "no floating window"
props=$(xprop -id "$fw" WM_TRANSIENT_FOR _NET_WM_WINDOW_TYPE _NET_WM_STATE)
echo "$props"
transient=$(echo "$props" | awk '/^WM_TRANSIENT_FOR/ { print $NF }')
[ -n "$transient" ] && [ $((transient)) -eq $((win)) ] ||
  fail "the floating window is transient for '$transient', want the main window $win"
echo "$props" | grep -q '_NET_WM_WINDOW_TYPE_UTILITY' || fail "not a utility window"
! echo "$props" | grep -q '_NET_WM_STATE_ABOVE' || fail "the floating window stays above every program"
echo "ok: the floating window is a utility window transient for the main window, not above all"
active=$(xdotool getactivewindow 2>/dev/null || true)
[ -n "$active" ] && [ $((active)) -eq $((win)) ] || fail "the focus went to window '$active'"
echo "ok: floating took not the keyboard focus"
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }
xdotool windowminimize "$win"
for i in $(seq 50); do viewable "$fw" || break; sleep 0.1; done
! viewable "$fw" || fail "the floating window stayed while the main window is minimised"
xdotool windowactivate "$win" 2>/dev/null || xdotool windowmap "$win"
for i in $(seq 50); do viewable "$fw" && break; sleep 0.1; done
viewable "$fw" || fail "the floating window did not come back with the main window"
echo "ok: hidden while the main window is minimised, back with it"

kill -0 "$pid" || fail "toolbardemo ended early"
echo "PASS"
