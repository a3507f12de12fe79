#!/usr/bin/env bash
# toolbardemo in a Wayland session: weston nested in Xvfb (its X11 backend),
# the program started as a desktop starts it (Wayland and XWayland offered, no
# platform chosen, so it picks XWayland by itself), the pointer and keys
# driven through weston. The drags dock the toolbars at the edges, show the
# dotted outline (drawn without window shapes, which this compositor does
# not show), float a toolbar and dock it back; Esc cancels a drag. A second
# session at output scale 2 must show the same window, drawn twice as large,
# glyphs included. Skipped (77) only where weston cannot start at all.
#
# Not here: a floating toolbar moving to another free place. Weston's window
# manager places an X11 program's tool windows itself and ignores the
# program's own moves of them, so the floating window shows elsewhere than
# XWayland reports it and stays there; the test checks that it stays shown.
set -euo pipefail
TD_SESSION=weston
source "$LP_SOURCE_DIR/tests/e2e/toolbardemo_session.sh"
compare_im=$(lp_im compare)
keep=$(mktemp -d)
trap 'rm -rf "$keep"' EXIT
start="top:399 left:259 bottom:182 floats:0"

# client_image FILE: the form's client area of the last screenshot, at the
# program's own size (at scale S the screen shows it S times as large).
client_image() {
  local s=${TD_WESTON_SCALE:-1}
  "$convert_im" "$work/shot.png" -crop "$((s * cw))x$((s * ch))+$((s * ox))+$((s * oy))" +repage \
    -filter box -resize "${cw}x${ch}!" "$1"
}

# The pointer away from the form, so that no screenshot holds it or a hover.
pointer_away() { xdotool mousemove $((TD_WIDTH - 2)) $((TD_HEIGHT - 2)); }

(
  td_session 1024x768
  td_launch
  [ "$cw x $ch" = "424 x 382" ] || fail "client area $cw x $ch, want 424 x 382"
  pointer_away
  expect "start layout" "$start"

  # The same window at scale 2 is compared with this one; the command
  # buttons of the top toolbar show their glyphs (a blank button holds only
  # the greys of its face and bevel).
  client_image "$keep/client1.png"
  colourful=$("$convert_im" "$keep/client1.png" -crop 250x24+4+4 +repage -colorspace HSL \
    -channel G -separate -threshold 25% -format '%[fx:int(mean * w * h)]' info:)
  [ "$colourful" -gt 100 ] || fail "the top toolbar's glyphs are missing ($colourful coloured pixels)"
  echo "ok: the command buttons show their glyphs"

  zone_top="$((ox + 150)) $((oy - 15))"
  zone_right="$((ox + cw - 5)) $((oy + 150))"

  # --- the top toolbar to the right edge and back.
  drag $((ox + 3)) $((oy + 3)) $zone_right
  expect "the top toolbar docks right" "left:259 right:287 bottom:182 floats:0"
  drag $((ox + cw - 29)) $((oy + 3)) $zone_top
  expect "and back to the top" "$start"

  # --- floating: out into the form's middle, then back to the top from
  # where the screen shows the floating window (its caption strip).
  drag $((ox + 3)) $((oy + 3)) $((ox + 100)) $((oy + 200))
  expect "the top toolbar floats" "left:259 bottom:182 floats:1"
  strip=
  for i in $(seq 30); do
    shot
    strip=$("$convert_im" "$work/shot.png" -fill black -fuzz 0% +opaque "#308CC6" -trim \
      -format '%w %h %X %Y\n' info: 2>/dev/null | tr -d +)
    [ "${strip%% *}" = 391 ] && break
    sleep 0.1
  done
  read -r sw sh sx sy <<<"$strip"
  [ "$sw x $sh" = "391 x 16" ] || fail "no caption strip of a floating toolbar on the screen: '$strip'"
  echo "ok: the floating toolbar shows its caption strip"

  # Dropped in free space again, the floating toolbar stays on the screen.
  # (Its window stays where it is: weston ignores a program's own move of
  # it.) It vanished here: the window took the compositor's shadow margin
  # around it for a frame and shrank to nothing.
  drag $((sx + 50)) $((sy + 8)) $((sx + 250)) $((sy + 300))
  sleep 0.3
  expect "dropped in free space, the toolbar still floats" "left:259 bottom:182 floats:1"
  strip=$("$convert_im" "$work/shot.png" -fill black -fuzz 0% +opaque "#308CC6" -trim \
    -format '%w %h %X %Y\n' info: 2>/dev/null | tr -d +)
  read -r sw sh sx sy <<<"$strip"
  [ "$sw x $sh" = "391 x 16" ] || fail "the floating toolbar left the screen: '$strip'"
  echo "ok: the floating toolbar still shows"
  drag $((sx + 50)) $((sy + 8)) $zone_top
  expect "the floating toolbar docks back at the top" "$start"

  # --- the outline mid-drag, dotted, clear of the pointer at its corner (the
  # compositor's screen shows the pointer); Esc takes it away and the release
  # changes nothing.
  mx=$((ox + 100)) my=$((oy + 200))
  carry $((ox + 3)) $((oy + 3)) "$mx" "$my"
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
) || exit $?

# --- scale 2: weston draws the XWayland window twice as large. Brought back
# to the program's own size, the client area must match the one at scale 1:
# the toolbars in the same places, every glyph there. Edges blur a little in
# the compositor's scaling, so a pixel counts as different only past 25 %.
# A screenshot gains nothing from the sanitizers, and in the sanitizer build's
# slow start weston sometimes kept the scaled window and its pointer out of
# step for good (about one run in eight under load, not yet understood), so
# that build leaves this session out.
if grep -q '^LP_SANITIZE:BOOL=ON$' "$LP_BUILD_DIR/CMakeCache.txt"; then
  echo "ok: scale 2 left to the default build"
else
  (
    TD_WESTON_SCALE=2
    td_session 1800x1400
    td_launch
    [ "$cw x $ch" = "424 x 382" ] || fail "client area at scale 2 $cw x $ch, want 424 x 382"
    pointer_away
    for i in $(seq 30); do
      shot
      client_image "$work/client2.png"
      differ=$("$compare_im" -metric AE -fuzz 25% "$keep/client1.png" "$work/client2.png" null: 2>&1 || true)
      [ "${differ%%.*}" -lt 50 ] 2>/dev/null && break
      sleep 0.1
    done
    [ "${differ%%.*}" -lt 50 ] 2>/dev/null ||
      fail "at scale 2 the form differs from scale 1 in $differ pixels"
    echo "ok: at scale 2 the toolbars and their glyphs show as at scale 1 ($differ pixels apart)"
  ) || exit $?
fi
echo "PASS"
