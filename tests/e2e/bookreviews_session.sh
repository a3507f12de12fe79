# Sourced by the bookreviews end-to-end scripts: a private program directory
# and X display, and the moves a user makes in the review window.
#
# The program opens tomeview.db in the directory of its own file, which it takes
# from /proc/self/exe (the real file, symlinks resolved). So each run gets a
# private program directory: a copy of the binary in WORK/bin, WORK/lib a symlink
# to the build's libraries (the binary's run path is $ORIGIN/../lib), and a fresh
# sample table beside it. Nothing in the build directory is written.
#
# Places on screen follow from the window's fixed layout: Panel1 (0,0, 632 x 41)
# holds the navigator at 10,8 with 25-pixel buttons; Panel2 starts at y 41 and
# insets its scroll box by 6 pixels (outer bevel 1 + border 4 + inner bevel 1),
# so the scroll box's children sit at (sx, sy) = (6, 47).
set -euo pipefail
source "$LP_SOURCE_DIR/scripts/xsession.sh"

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  lp_stop_x
  rm -rf "$work"
}
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/bin"
cp "$LP_BUILD_DIR/bin/bookreviews" "$work/bin/"
ln -s "$LP_BUILD_DIR/lib" "$work/lib"
"$LP_BUILD_DIR/bin/tomeview" sample "$work/bin" >/dev/null
db=$work/bin/tomeview.db
[ -f "$db" ] || fail "tomeview sample made no table"

lp_start_x 1024x768
trap cleanup EXIT
import_im=$(lp_im import)
convert_im=$(lp_im convert)

sql() { sqlite3 -batch -noheader "file:$db?mode=ro" "$1"; }

# wait_active WINDOW: true once the window has the focus (15 s: a program
# built with sanitizers on a busy machine takes seconds to map its windows).
wait_active() {
  local i
  for i in $(seq 150); do
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$(($1))" ] && return 0
    sleep 0.1
  done
  return 1
}

# size_of WINDOW: "W H" of a window that still exists (else fails).
size_of() {
  xwininfo -id "$1" 2>/dev/null | awk '/Width:/{w=$2} /Height:/{h=$2} END{if (w) print w, h; else exit 1}'
}

# wait_error_box PID [TIMEOUT_S]: the id of PID's visible message box, titled
# "bookreviews" like the program. The splash (488 wide) has the same title and
# may still show or be closing at that moment, so it is passed over.
wait_error_box() {
  lp_wait_for "$1" "${2:-10}" is_error_box
}
is_error_box() {
  local w h
  read -r w h < <(size_of "$1") || return 1
  [ "$w" != 488 ] && xdotool getwindowname "$1" 2>/dev/null | grep -qx bookreviews
}

# start ARGS...: starts the program and sets win, ox, oy (client origin) once
# its review window is up and active.
start() {
  "$work/bin/bookreviews" "$@" &
  pid=$!
  win=$(lp_wait_named "$pid" "Review Database" 60) || fail "bookreviews showed no window"
  read -r ox oy < <(lp_client_origin "$win")
  wait_active "$win" || fail "the review window did not become active"
}

# stop: closes the window as a user would (the window manager's close), waits.
stop() {
  xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4 || true
  local i
  for i in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "bookreviews did not close"
  wait "$pid" || fail "bookreviews exited with an error"
  pid=
}

click() { # X Y in client coordinates
  xdotool mousemove --sync $((ox + $1)) $((oy + $2)) click 1
  sleep 0.2
}
# nav BUTTON: the navigator's button by its place (0 First ... 7 Refresh).
nav() { click $((10 + 25 * $1 + 12)) 20; }

sx=6 sy=47
