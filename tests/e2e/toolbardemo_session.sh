# Sourced by the toolbardemo end-to-end tests: a private X session, the
# program started in it, and readers of its layout from screenshot pixels.
#
# Dock panels and toolbars each draw a raised one-pixel bevel: light
# (#FFFFFF) along the top and left, shadow (#B8B8B8) along the bottom and
# right; a toolbar sits inside its dock panel's bevel. A line through a
# toolbar's margin (2 pixels in from its corner, clear of its buttons) meets
# one shadow pixel: the toolbar's far end, at the toolbar's length from the
# band's start.
source "$LP_SOURCE_DIR/scripts/xsession.sh"

bin=$LP_BUILD_DIR/bin/toolbardemo
pid=
convert_im=$(lp_im convert)
import_im=$(lp_im import)

# td_session SIZE: an X session of SIZE and WORK, a private folder that also
# holds the program's settings (XDG_CONFIG_HOME), so a saved layout of the
# user's or of another test never comes in; all go when the script ends.
# With TD_SESSION=weston the session is Wayland instead (td_weston_session).
td_session() {
  if [ "${TD_SESSION:-x11}" = weston ]; then
    td_weston_session "$1"
    return
  fi
  work=$(mktemp -d)
  lp_start_x "$1"
  export XDG_CONFIG_HOME=$work/config
  trap 'kill "$pid" 2>/dev/null || true; lp_stop_x; rm -rf "$work"' EXIT
}

# td_weston_session SIZE: a Wayland session: weston on its X11 backend,
# nested in a bare Xvfb (no window manager there, so weston's output window
# of SIZE covers the screen from its corner and its coordinates are the
# screen's), with XWayland for X11 programs. WAYLAND_DISPLAY and DISPLAY (the
# XWayland server) are what a program of the session gets; the pointer and
# the keyboard are driven, and screenshots taken, on the outer X server
# (TD_INPUT_DISPLAY), where weston reads its input as a user's.
# TD_WESTON_SCALE (default 1) is the scale of weston's output: at 2 its
# SIZE pixels show a desktop of half the size, drawn twice as large.
#
# Weston's X11 backend moves its own pointer by the distance between two
# motion events and takes the pointer's place only when the pointer enters
# its window. Started under a pointer already inside, it sometimes missed
# that first entry (about one start in eight under load) and kept its pointer
# at the screen's corner: every later move then landed off by the start
# place, and a drag's press clicked weston's panel instead of the toolbar.
# So the outer screen is one pixel wider and taller than weston's window,
# the pointer waits in that strip while weston starts, and enters once weston
# is up (td_pointer_enter), which gives weston the true place.
td_weston_session() {
  work=$(mktemp -d)
  local fifo num i width=${1%x*} height=${1#*x}
  fifo=$(mktemp -u); mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$((width + 1))x$((height + 1))x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  LP_XVFB_PID=$!
  read -r num <"$fifo"; rm -f "$fifo"
  TD_INPUT_DISPLAY=":$num"
  TD_WIDTH=$width TD_HEIGHT=$height
  DISPLAY=$TD_INPUT_DISPLAY command xdotool mousemove "$width" "$height"
  export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY
  DISPLAY=$TD_INPUT_DISPLAY weston --backend=x11-backend.so --use-pixman \
    --width="$width" --height="$height" --scale="${TD_WESTON_SCALE:-1}" \
    --socket=lp-wayland --xwayland --idle-time=0 >"$work/weston.log" 2>&1 &
  TD_WESTON_PID=$!
  trap 'kill "$pid" 2>/dev/null || true; td_stop_weston; rm -rf "$work"' EXIT
  for i in $(seq 300); do
    grep -q 'xserver listening on display' "$work/weston.log" 2>/dev/null && break
    kill -0 "$TD_WESTON_PID" 2>/dev/null || break
    sleep 0.1
  done
  num=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -n 1)
  if [ -z "$num" ]; then
    # A machine without a working weston cannot run a Wayland session at all:
    # the test is skipped there, not failed.
    echo "SKIP: weston did not start a Wayland session with XWayland:" >&2
    tail -5 "$work/weston.log" >&2
    exit 77
  fi
  export WAYLAND_DISPLAY=lp-wayland DISPLAY=$num
  td_pointer_enter
}

# td_pointer_enter: the pointer leaves weston's window for the strip beside
# it and comes back in at the window's middle, so weston places its pointer
# where the outer server's is (see td_weston_session).
td_pointer_enter() {
  DISPLAY=$TD_INPUT_DISPLAY command xdotool mousemove "$TD_WIDTH" "$TD_HEIGHT" \
    mousemove $((TD_WIDTH / 2)) $((TD_HEIGHT / 2))
}

# td_pointer_at X Y: moves the pointer to X Y (screen pixels) and succeeds
# when XWayland, which hears of the pointer from weston alone, reports it
# there too (at scale S, at X/S Y/S) within 3 s (weston and XWayland pass the
# motion on late on a loaded machine); GOT is what it reported.
td_pointer_at() {
  local s=${TD_WESTON_SCALE:-1} i want
  want="$(($1 / s)) $(($2 / s))"
  xdotool mousemove "$1" "$2"
  for i in $(seq 30); do
    got=$(command xdotool getmouselocation --shell | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} END{print x, y}')
    [ "$got" = "$want" ] && return 0
    sleep 0.1
  done
  return 1
}

# td_weston_placed: waits until weston shows the main window where XWayland
# has it, and sets OX OY from there. Weston's window manager maps a window
# in a frame at the screen's corner and moves the frame to its place a moment
# later, so the first place XWayland reports can be the corner's. The pointer
# over the window's middle is the witness: XWayland hears of it over the
# window only once the window shows where XWayland has it. Fails when that
# never holds (weston's pointer out of step, see td_weston_session).
td_weston_placed() {
  local s=${TD_WESTON_SCALE:-1} i
  for i in $(seq 10); do
    read -r ox oy < <(lp_client_origin "$win")
    td_pointer_at $((s * (ox + cw / 2))) $((s * (oy + ch / 2))) && return 0
    # Weston may have missed the pointer's entry at the start (its window not
    # yet taking input on a slow start: XWayland then has the pointer at the
    # strip's corner); the pointer enters again, which is what weston learns
    # its place from. Moving it changes nothing for the program.
    td_pointer_enter
  done
  fail "weston's pointer is out of step: XWayland has it at $got, the screen at $((ox + cw / 2)) $((oy + ch / 2))"
}

td_stop_weston() {
  local p
  for p in ${TD_WESTON_PID:-} ${LP_XVFB_PID:-}; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
}

# In a weston session the pointer and the keys go to the outer X server,
# which weston reads them from; the program's windows are found on XWayland.
xdotool() {
  case "$1" in
  mousemove | mousedown | mouseup | click | key | keydown | keyup)
    DISPLAY=${TD_INPUT_DISPLAY:-$DISPLAY} command xdotool "$@" ;;
  *) command xdotool "$@" ;;
  esac
}

fail() {
  echo "FAIL: $*" >&2
  # Keep the last screenshot where a developer asked for it.
  [ -n "${LP_E2E_KEEP:-}" ] && cp "$work/shot.png" "$LP_E2E_KEEP/toolbardemo-fail.png" 2>/dev/null
  exit 1
}

# td_launch [ARGS...]: starts toolbardemo and waits for its window: WIN, its
# client origin OX OY and size CW CH (in a weston session, XWayland's
# coordinates, once weston shows the window there: td_weston_placed).
td_launch() {
  "$bin" "$@" &
  pid=$!
  win=$(lp_wait_named "$pid" "Demo Form" 60) || fail "toolbardemo showed no main window"
  read -r ox oy < <(lp_client_origin "$win")
  read -r cw ch < <(xwininfo -id "$win" | awk '/Width:/{w=$NF} /Height:/{h=$NF} END{print w, h}')
  if [ "${TD_SESSION:-x11}" = weston ]; then td_weston_placed; fi
}

# td_quit: closes the main window as a user does (Alt+F4, the window
# manager's close) and waits for the program to end (it saves its layout on
# the way out).
td_quit() {
  local i
  xdotool windowactivate --sync "$win" 2>/dev/null || true
  xdotool key --clearmodifiers alt+F4
  for i in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  ! kill -0 "$pid" 2>/dev/null || fail "toolbardemo did not end"
  wait "$pid" || fail "toolbardemo ended with status $?"
  pid=
}

# td_restart_x SIZE: a new X session of SIZE in place of the running one (a
# smaller or bigger screen for the next start); WORK and the settings stay.
td_restart_x() {
  lp_stop_x
  lp_start_x "$1"
  trap 'kill "$pid" 2>/dev/null || true; lp_stop_x; rm -rf "$work"' EXIT
}

# The screen as the user sees it (in a weston session, weston's output).
shot() { DISPLAY=${TD_INPUT_DISPLAY:-$DISPLAY} "$import_im" -window root "$work/shot.png"; }
# pixel X Y: the colour of a pixel of the form's client area, "#RRGGBB".
pixel() {
  "$convert_im" "$work/shot.png" -crop "1x1+$((ox + $1))+$((oy + $2))" +repage -depth 8 txt:- |
    awk 'NR == 2 { print $3 }'
}
# colours X Y W H: the distinct colours of a screen region, sorted, one line.
colours() {
  "$convert_im" "$work/shot.png" -crop "${3}x${4}+$1+$2" +repage -unique-colors -depth 8 txt:- |
    awk 'NR > 1 { print $3 }' | sort | tr '\n' ' '
}
# shadows h|v X Y LEN: where a line of the client area (a row from X, or a
# column from Y) has shadow pixels, as client coordinates along the line.
shadows() {
  local geom
  if [ "$1" = h ]; then geom="${4}x1+$((ox + $2))+$((oy + $3))"; else geom="1x${4}+$((ox + $2))+$((oy + $3))"; fi
  "$convert_im" "$work/shot.png" -crop "$geom" +repage -depth 8 txt:- |
    awk -v d="$1" -v x0="$2" -v y0="$3" 'NR > 1 && $3 == "#B8B8B8" {
      split($1, a, /[,:]/); printf "%d ", (d == "h" ? a[1] + x0 : a[2] + y0) }'
}
floats() { xdotool search --onlyvisible --name '^Floating Toolbar$' 2>/dev/null | wc -l; }
# td_wait_named TITLE: the id of the first visible window titled exactly
# TITLE, once one shows (5 s); fails when none does.
td_wait_named() {
  local i id
  for i in $(seq 50); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | sed -n 1p) && [ -n "$id" ] &&
      { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# layout: the dock panels, each with its one toolbar's length ("EDGE:LENGTH",
# "EDGE:?" when the line shows no single end), then the number of floating
# windows shown. One pass over the client area's pixels: a panel shows its
# bevel across the middle of its band; left and right panels run between the
# top and bottom bands; the line through the toolbar's margin meets the
# toolbar's far shadow.
layout() {
  shot
  local docks
  docks=$("$convert_im" "$work/shot.png" -crop "${cw}x${ch}+$ox+$oy" +repage -depth 8 \
    -compress none ppm:- | awk -v W="$cw" -v H="$ch" '
    function hex(x, y,   p) { p = 3 + 3 * (y * W + x); return sprintf("#%02X%02X%02X", t[p], t[p + 1], t[p + 2]) }
    function lit(x, y) { return hex(x, y) == "#FFFFFF" }
    function dark(x, y) { return hex(x, y) == "#B8B8B8" }
    # ends(horizontal, fixed, from, to, offset): the one shadow on the line, or "?"
    function ends(h, c, a, b, off,   i, n, at) {
      n = 0
      for (i = a; i <= b; i++) if (h ? dark(i, c) : dark(c, i)) { n++; at = i }
      return n == 1 ? at - off : "?"
    }
    NR == 1 { next }
    { for (f = 1; f <= NF; f++) t[k++] = $f }
    END {
      mx = int(W / 2); my = int(H / 2); top = 0; bottom = H; out = ""
      if (lit(mx, 0) && dark(mx, 31)) { top = 32; out = out "top:" ends(1, 3, 2, W - 3, 0) " " }
      if (lit(0, my) && dark(31, my)) out = out "left:" ends(0, 3, top + 2, (bottom == H && !(lit(mx, H - 32) && dark(mx, H - 1)) ? H : H - 32) - 2, top) " "
      if (lit(W - 32, my) && dark(W - 1, my)) out = out "right:" ends(0, W - 29, top + 2, ((lit(mx, H - 32) && dark(mx, H - 1)) ? H - 32 : H) - 2, top) " "
      if (lit(mx, H - 32) && dark(mx, H - 1)) out = out "bottom:" ends(1, H - 29, 2, W - 3, 0) " "
      printf "%s", out
    }')
  echo "${docks}floats:$(floats)"
}
# expect NAME WANT: the layout becomes WANT (the repaint lands a moment later).
expect() {
  local i got
  for i in $(seq 30); do
    got=$(layout)
    [ "$got" = "$2" ] && { echo "ok: $1"; return 0; }
    sleep 0.1
  done
  fail "$1: layout '$got', want '$2'"
}

# carry X0 Y0 X1 Y1: presses the left button at (X0, Y0) and carries the
# pointer to (X1, Y1) in four steps, the button still held.
carry() {
  local i
  xdotool mousemove "$1" "$2" mousedown 1
  for i in 1 2 3 4; do
    xdotool mousemove $(($1 + ($3 - $1) * i / 4)) $(($2 + ($4 - $2) * i / 4))
    sleep 0.03
  done
}
# drag X0 Y0 X1 Y1: a real left-button drag in screen coordinates, in steps.
drag() {
  local i
  xdotool mousemove "$1" "$2" mousedown 1
  for i in 1 2 3 4 5 6; do
    xdotool mousemove $(($1 + ($3 - $1) * i / 6)) $(($2 + ($4 - $2) * i / 6))
    sleep 0.03
  done
  xdotool mouseup 1
}
# window_geometry ID: "X Y W H" of a window's client area on the screen.
window_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}

