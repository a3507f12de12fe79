#!/usr/bin/env bash
# bookreviews' first run in a real X window, with no table where it looks: in
# read-only mode an information box tells where the table belongs and the
# window stays empty, nothing created; in editor mode a box offers an empty
# table, and accepting it makes the table there, which the window then shows
# and takes a posted review into. Every box sits centred, frame and all, on
# the screen's work area, at start-up and over the review window. (The boxes' texts are checked word for word by the
# window's unit tests.)
source "$LP_SOURCE_DIR/tests/e2e/bookreviews_session.sh"

setting() { sed -n "s/^BOOKREVIEWS_$1:STRING=//p" "$LP_BUILD_DIR/CMakeCache.txt"; }
code=$(setting EDITOR_MODE_CODE)
[ -n "$code" ] || fail "no editor-mode code in the build's cache"
rm -f "$db"

# wait_titled PID TITLE: the id of PID's visible window titled TITLE (15 s).
wait_titled() {
  local title=$2
  titled() { [ "$(xdotool getwindowname "$1" 2>/dev/null)" = "$title" ]; }
  lp_wait_for "$1" 15 titled
}

# off_centre WINDOW: "DX DY", how far the centre of the window's frame lies
# from the centre of the work area (the frame from _NET_FRAME_EXTENTS).
off_centre() {
  local x y w h l r t b wx wy ww wh
  read -r x y < <(lp_client_origin "$1")
  read -r w h < <(size_of "$1")
  read -r l r t b _ < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  read -r wx wy ww wh _ < <(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g')
  echo $(((2 * (x - l) + w + l + r) / 2 - (2 * wx + ww) / 2)) \
       $(((2 * (y - t) + h + t + b) / 2 - (2 * wy + wh) / 2))
}

# expect_centred WINDOW WHAT: the box's frame is centred within 2 pixels
# (it may still be moved once its frame is known, so it is given 5 s).
expect_centred() {
  local dx dy i
  for i in $(seq 50); do
    read -r dx dy < <(off_centre "$1")
    [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] && return 0
    sleep 0.1
  done
  fail "$2 lies $dx,$dy pixels off the work area's centre"
}

# first_start TITLE KEY ARGS...: starts the program with ARGS, expects its
# first-run box TITLE centred, answers it with KEY and waits for the review
# window (sets pid, win, ox, oy).
first_start() {
  local title=$1 key=$2
  shift 2
  "$work/bin/bookreviews" "$@" &
  pid=$!
  box=$(wait_titled "$pid" "$title") || fail "no '$title' box on a first run (${*:-read-only})"
  expect_centred "$box" "the '$title' box"
  xdotool windowactivate --sync "$box" key --clearmodifiers "$key"
  win=$(lp_wait_named "$pid" "Review Database" 30) || fail "no review window (${*:-read-only})"
  read -r ox oy < <(lp_client_origin "$win")
  wait_active "$win" || fail "the review window did not become active"
}

# --- read-only: where the table belongs; nothing is created --------------------
first_start Information Return
[ ! -e "$db" ] || fail "read-only: a table was created"
stop
echo "ok: read-only first run says where the table belongs and creates nothing"

# --- editor: declining leaves nothing; accepting makes the table ---------------
first_start Confirm Escape "$code"
[ ! -e "$db" ] || fail "editor: declining the offer created a table"
stop

first_start Confirm Return "$code"
[ -f "$db" ] || fail "editor: accepting the offer made no table at $db"
# A box over the review window is centred too.
xdotool mousemove --sync $((ox + 400)) $((oy + 20)) click 3
lp_wait_popup "$pid" >/dev/null || fail "no popup menu on a right click"
xdotool key --clearmodifiers w
box=$(wait_titled "$pid" Information) || fail "no information box from the popup menu"
expect_centred "$box" "the information box over the review window"
xdotool windowactivate --sync "$box" key --clearmodifiers Return
wait_active "$win" || fail "the review window did not become active again"
# A review typed into the new table and posted lands in the file (read once
# the program has closed it: it holds the table exclusively while open).
nav 4 # Insert
click $((sx + 60)) $((sy + 31))
xdotool type --delay 20 "First Review"
click $((sx + 60)) $((sy + 107))
xdotool type --delay 20 "1-111"
nav 5 # Post
stop
[ "$(sql 'SELECT Title || "/" || ISBN FROM tomeview;')" = "First Review/1-111" ] ||
  fail "the posted review is not in the new table: $(sql 'SELECT Title, ISBN FROM tomeview;')"
echo "ok: an editor's first run makes an empty table where the program looks and keeps a review"
