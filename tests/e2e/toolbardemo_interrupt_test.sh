#!/usr/bin/env bash
# toolbardemo: a drag that cannot end with its release ends cleanly in a real
# X session. Esc mid-drag, and Space mid-drag on the focused "Show/Hide
# Toolbars (Demo)" button (its modal dialog takes the release), each take
# the outline off the screen and leave every toolbar where it was; a plain
# click on the toolbar afterwards does not float it.
set -euo pipefail
source "$LP_SOURCE_DIR/tests/e2e/toolbardemo_session.sh"

td_session 1024x768
td_launch
start="top:399 left:259 bottom:182 floats:0"
expect "start layout" "$start"

# A free spot of the form, away from every edge's zone and below where the
# dialog opens (the screen's centre): a floating outline there has a top
# edge 399 long on the form's plain face.
mx=$((ox + 40)) my=$((oy + 320))
outline_gone() {
  local i
  for i in $(seq 40); do
    shot
    [ "$(colours "$mx" "$my" 300 1)" = "#EFEFEF " ] && return 0
    sleep 0.1
  done
  fail "$1: the outline stayed on the screen ($(colours "$mx" "$my" 300 1))"
}
# press_and_carry: presses the top toolbar in its margin and carries it to
# (MX, MY), where its outline shows.
press_and_carry() {
  local i
  xdotool mousemove $((ox + 3)) $((oy + 3)) mousedown 1
  for i in 1 2 3 4; do
    xdotool mousemove $((ox + 3 + (mx - ox - 3) * i / 4)) $((oy + 3 + (my - oy - 3) * i / 4))
    sleep 0.03
  done
  for i in $(seq 40); do
    shot
    [[ "$(colours "$mx" "$my" 300 1)" == *"#000000"* ]] && return 0
    sleep 0.1
  done
  fail "no outline mid-drag"
}
dialog() { xdotool search --onlyvisible --name '^Show/Hide Toolbars$' 2>/dev/null | sed -n 1p; }
wait_dialog() {
  local i d
  for i in $(seq 50); do d=$(dialog) && [ -n "$d" ] && { echo "$d"; return 0; }; sleep 0.1; done
  return 1
}
close_dialog() {
  local d=$1 dx dy i
  read -r dx dy < <(lp_client_origin "$d")
  xdotool mousemove $((dx + 242 + 38)) $((dy + 4 + 12)) click 1 # "&Close"
  for i in $(seq 50); do [ -z "$(dialog)" ] && return 0; sleep 0.1; done
  fail "the dialog stayed"
}

# --- Esc mid-drag: the outline goes at once; the moves and the release that
# follow (into the left edge's zone) change nothing.
press_and_carry
xdotool key Escape
outline_gone "Esc"
xdotool mousemove $((ox + 5)) $((oy + 150))
sleep 0.1
xdotool mouseup 1
expect "after Esc the toolbars stay where they were" "$start"
echo "ok: Esc cancels the drag"

# --- Space mid-drag on the focused button: its modal dialog opens and takes
# the release. First give the button the focus: a click (which opens the
# dialog) and the dialog closed again.
xdotool mousemove $((ox + 123)) $((oy + 145)) click 1
d=$(wait_dialog) || fail "the dialog did not open"
close_dialog "$d"
press_and_carry
xdotool key space
d=$(wait_dialog) || fail "Space did not open the dialog"
outline_gone "a modal dialog opened"
xdotool mouseup 1
close_dialog "$d"
expect "after the dialog the toolbars stay where they were" "$start"
# A plain click on the toolbar's margin re-docks it where it is.
xdotool mousemove $((ox + 3)) $((oy + 3)) click 1
sleep 0.3
expect "a later click leaves the top toolbar docked" "$start"
echo "ok: a modal window opening cancels the drag"

kill -0 "$pid" || fail "toolbardemo ended early"
echo "PASS"
