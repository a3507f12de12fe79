#!/usr/bin/env bash
# toolbardemo keeps its toolbars' layout from one run to the next in a real X
# session: moved, floated and quit, it starts again with the same layout;
# --reset-layout starts with the form's own; a layout saved on a bigger
# screen comes back within reach on a smaller one.
set -euo pipefail
source "$LP_SOURCE_DIR/tests/e2e/toolbardemo_session.sh"

td_session 1024x768
td_launch
start="top:399 left:259 bottom:182 floats:0"
expect "start layout" "$start"

# floating: "X Y W H" of every shown floating window, sorted, one line.
floating() {
  local id
  for id in $(xdotool search --onlyvisible --name '^Floating Toolbar$' 2>/dev/null); do
    window_geometry "$id"
  done | sort | tr '\n' ' '
}

# --- the top toolbar to the right edge, the bottom one floating.
drag $((ox + 3)) $((oy + 3)) $((ox + cw - 5)) $((oy + 150))
drag $((ox + 3)) $((oy + ch - 29)) 600 650
moved="left:259 right:287 floats:1"
expect "moved" "$moved"
placed=$(floating)
[ "$placed" = "600 650 182 52 " ] || fail "floating window at '$placed'"
td_quit
[ -s "$XDG_CONFIG_HOME/example.org/toolbardemo.conf" ] || fail "no settings file in XDG_CONFIG_HOME"

td_launch
expect "started again: the same layout" "$moved"
[ "$(floating)" = "$placed" ] || fail "floating window at '$(floating)', want '$placed'"
echo "ok: the layout came back"
td_quit

td_launch --reset-layout
expect "--reset-layout: the form's own layout" "$start"
echo "ok: --reset-layout"

# --- saved on a 1024 x 768 screen with a toolbar in its bottom-right
# corner, started on an 800 x 600 one: the window is whole on the screen.
drag $((ox + 3)) $((oy + 3)) 1020 764
for i in $(seq 50); do [ "$(floating)" = "625 716 399 52 " ] && break; sleep 0.1; done
[ "$(floating)" = "625 716 399 52 " ] || fail "at the corner: '$(floating)'"
td_quit
td_restart_x 800x600
td_launch
for i in $(seq 50); do [ "$(floating)" = "401 548 399 52 " ] && break; sleep 0.1; done
[ "$(floating)" = "401 548 399 52 " ] || fail "on the smaller screen: '$(floating)', want 401 548 399 52"
echo "ok: a layout from a bigger screen is within reach on a smaller one"

kill -0 "$pid" || fail "toolbardemo ended early"
echo "PASS"
