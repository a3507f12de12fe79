#!/usr/bin/env bash
# toolbardemo from the keyboard alone, in a real X window: press toolbar
# buttons, open the toolbars' menu with Shift+F10 and the Menu key (at the
# focused button, not at the pointer), hide and show toolbars, dock one at
# each edge, float it and dock it back, and close the show/hide dialog with
# Esc. The pointer is parked in the screen's far corner before the start; no
# pointer event is sent after it. Layout from screenshot pixels, windows'
# places from the X server.
set -euo pipefail
source "$LP_SOURCE_DIR/tests/e2e/toolbardemo_session.sh"

keys() { xdotool key --clearmodifiers --delay 80 "$@"; }

td_session 1024x768
xdotool mousemove 1010 750
td_launch
for i in $(seq 100); do
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$((win))" ] && break
  sleep 0.1
done
expect "start layout" "top:399 left:259 bottom:182 floats:0"

# Still the window's client area (424 x 382 where it was): docking moves
# toolbars inside it, never the window.
read -r wx wy ww wh < <(window_geometry "$win")
same_window() {
  local now
  now=$(window_geometry "$win")
  [ "$now" = "$wx $wy $ww $wh" ] || fail "$1: the main window is at '$now', was '$wx $wy $ww $wh'"
}

# down X Y: the speed button at client X Y shows its latched face. A row just
# above the bottom edge, clear of the glyph and the focus frame: a latched
# button fills it with its light dither, a raised one draws its inner shadow.
down() { [[ "$(colours $((ox + $1 + 4)) $((oy + $2 + 20)) 15 1)" == *"#FFFFFF"* ]]; }
expect_group() { # NAME, then the latched state of New, Open, Save of the left toolbar
  local name=$1 i b got; shift
  for i in $(seq 30); do
    shot
    got=
    for b in 0 1 2; do if down 5 $((37 + 22 * b)); then got+="down "; else got+="up "; fi; done
    [ "$got" = "$* " ] && { echo "ok: $name"; return 0; }
    sleep 0.1
  done
  fail "$name: New, Open, Save are '$got', want '$* '"
}

# menu KEYS NAME X Y: KEYS open the toolbars' menu with its corner at client
# X Y (the focused button's centre), far from the pointer.
menu() {
  local msg
  keys $1
  msg=$(lp_popup_at "$pid" $((ox + $3)) $((oy + $4))) || fail "$2: $msg (the focused button)"
  echo "ok: $2 opens the menu at the focused button"
}
# choose KEYS NAME: KEYS pick an item of the open menu, which then closes.
choose() {
  keys $1
  lp_wait_no_popup "$pid" || fail "$2: the menu stayed open"
}

# --- toolbar buttons: the left toolbar's New, Open and Save act as one group,
# Save latched. Tab walks the top toolbar's ten buttons and its font box first.
# focus_frame X Y: the raised speed button at client X Y shows the keyboard's
# dotted frame: its top line, 2 pixels inside the edges and above the glyph,
# the face colour inverted at every other pixel.
focus_frame() { [ "$(colours $((ox + $1 + 2)) $((oy + $2 + 2)) 19 1)" = "#101010 #EFEFEF " ]; }
expect_group "Save latched at the start" up up down
# The ring starts at "Show/Hide Toolbars (Demo)", which has the focus; then
# come the top toolbar's ten buttons and font box, then the left toolbar.
keys Tab
for i in $(seq 30); do shot; focus_frame 5 5 && break; sleep 0.1; done
focus_frame 5 5 || fail "Tab did not show the focus on the top toolbar's first button"
echo "ok: Tab shows the focus on the top toolbar's first button"
keys Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab # on to the left toolbar's Open
keys space
expect_group "Space on Open latches it and lets Save go" up down up
keys Tab Return
expect_group "Return on Save latches it again" up up down

# --- the menu on the focused button (Save, client 5,81, 23 x 22), by both
# keys; Escape closes it untouched.
menu shift+F10 "Shift+F10 on Save" 16 91
choose Escape "Escape"
menu Menu "the Menu key on Save" 16 91
# Its items: the three toolbars (shown: ticked), a line, then the places.
choose "Down Return" "hide the top toolbar"
expect "the top toolbar hidden from the menu" "left:259 bottom:182 floats:0"
# The left band now starts at the top: Save at client 5,49.
menu Menu "the Menu key on Save, moved up" 16 59
choose "Down Down Down Return" "hide the bottom toolbar"
expect "the bottom toolbar hidden from the menu" "left:259 floats:0"

# --- the left toolbar (269 long in a row, 259 in a column) at each edge,
# floating, and back at the left. After each move the focus is on its first
# button, where the next menu opens.
menu shift+F10 "Shift+F10 on Save" 16 59
choose t "Dock Top"
expect "docked at the top" "top:269 floats:0"
same_window "Dock Top"
menu Menu "the Menu key at the top" 16 15
choose b "Dock Bottom"
expect "docked at the bottom" "bottom:269 floats:0"
same_window "Dock Bottom"
menu shift+F10 "Shift+F10 at the bottom" 16 $((ch - 17))
choose r "Dock Right"
expect "docked at the right" "right:259 floats:0"
same_window "Dock Right"
menu Menu "the Menu key at the right" $((cw - 16)) 15
choose f "Float"
expect "floating" "floats:1"
same_window "Float"
float=$(td_wait_named "Floating Toolbar") || fail "no floating window"
read -r fx fy fw fh < <(window_geometry "$float")
[ "$fw x $fh" = "269 x 52" ] || fail "the floating window is $fw x $fh, want 269 x 52"
[ "$fx" -ge 0 ] && [ "$fy" -ge 0 ] && [ $((fx + fw)) -le 1024 ] && [ $((fy + fh)) -le 768 ] ||
  fail "the floating window at $fx $fy is not on the screen"
echo "ok: the floating window, 269 x 52, at $fx $fy"
# Its first button sits below the caption strip, at 4,25.
menu Menu "the Menu key on the floating toolbar" $((fx - ox + 15)) $((fy - oy + 35))
choose l "Dock Left"
expect "docked back at the left" "left:259 floats:0"
same_window "Dock Left"
[ -z "$(xdotool search --onlyvisible --name '^Floating Toolbar$' 2>/dev/null)" ] ||
  fail "the floating window stayed"

# --- the show/hide dialog from its button (Shift+Tab from the left toolbar's
# first button passes the hidden toolbars): its boxes by keys, Esc closes it.
keys shift+Tab space
td_wait_named "Show/Hide Toolbars" >/dev/null || fail "Space on \"Show/Hide Toolbars (Demo)\" opened no dialog"
echo "ok: the dialog opens"
# The focus starts on the first box; Tab walks the boxes. (The dialog opens
# over the form: the layout is read once it has closed.)
keys space Tab Tab space Escape
for i in $(seq 50); do
  [ -z "$(xdotool search --onlyvisible --name '^Show/Hide Toolbars$' 2>/dev/null)" ] && break
  sleep 0.1
done
[ -z "$(xdotool search --onlyvisible --name '^Show/Hide Toolbars$' 2>/dev/null)" ] ||
  fail "Escape left the dialog open"
echo "ok: Escape closes the dialog"
expect "Space on the first and third boxes showed both toolbars again" \
  "top:399 left:259 bottom:182 floats:0"

td_quit
echo "PASS"
