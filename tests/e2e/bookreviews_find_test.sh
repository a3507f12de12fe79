#!/usr/bin/env bash
# Finding reviews in a real X window with real keys (Ctrl+F, F3, Shift+F3): each
# find is proved by an edit of the review it landed on, posted and read back
# from the table file; a find that finds nothing says so and stays put.
source "$LP_SOURCE_DIR/tests/e2e/bookreviews_session.sh"

keys() { xdotool key --clearmodifiers --delay 80 "$@"; }
# ask TEXT: Ctrl+F, the text typed into the question, Return.
ask() {
  keys ctrl+f
  local box
  box=$(lp_wait_named "$pid" Find 30) || fail "Ctrl+F asked nothing"
  xdotool windowactivate --sync "$box"
  xdotool type --delay 20 "$1"
  keys Return
}
# find_text TEXT: ask, and the review window is back once the find is done.
find_text() {
  ask "$1"
  wait_active "$win" || fail "the review window did not come back after finding '$1'"
}
# mark TEXT: appends TEXT to the shown review's title and posts it.
mark() {
  click $((sx + 60)) $((sy + 31)) # EditTitle
  keys End
  xdotool type --delay 20 "$1"
  nav 5 # Post
}
title_of() { sql "SELECT Title FROM tomeview WHERE rowid = $1;"; }

count0=$(sql 'SELECT COUNT(*) FROM tomeview;')
start Ed.Kai
# The sample's Northwind Press reviews are 1, 6 and 11; the window starts on 1.
find_text "NORTHWIND"  # 6
keys F3                # 11
keys shift+F3          # 6
mark " [n]"
find_text "sorensen"   # 13: "Linda Sørensen", her accent ignored
mark " [s]"
ask "no such review anywhere"
box=$(lp_wait_named "$pid" Information 30) || fail "a find that finds nothing said nothing"
xdotool windowactivate --sync "$box" key Return
wait_active "$win" || fail "the review window did not come back after the box"
mark " [stayed]"
stop

[ "$(sql 'SELECT COUNT(*) FROM tomeview;')" -eq "$count0" ] || fail "finding added or lost reviews"
[ "$(title_of 6)" = "Algorithms for Working Programmers [n]" ] ||
  fail "Ctrl+F, F3, Shift+F3 did not end on review 6: it reads '$(title_of 6)'"
[ "$(title_of 13)" = "Internet Programming Basics [s] [stayed]" ] ||
  fail "the find by author or the find of nothing went astray: review 13 reads '$(title_of 13)'"
[ "$(sql "SELECT COUNT(*) FROM tomeview WHERE Title LIKE '%[%';")" -eq 2 ] ||
  fail "other reviews were changed: $(sql "SELECT rowid, Title FROM tomeview WHERE Title LIKE '%[%';")"
echo "ok: Ctrl+F, F3 and Shift+F3 find reviews in a real window; nothing found stays put"
