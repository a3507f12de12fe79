#!/usr/bin/env bash
# bookreviews from the keyboard alone, in a real X window: Tab to the
# navigator, move to the last review, insert one, type it, post it, and read
# it back from the table file. No mouse event is sent.
source "$LP_SOURCE_DIR/tests/e2e/bookreviews_session.sh"

keys() { xdotool key --clearmodifiers --delay 80 "$@"; }
type_text() { xdotool type --delay 20 "$1"; }

count0=$(sql 'SELECT COUNT(*) FROM tomeview;')
start Ed.Kai
keys Tab                          # the navigator, its First button
keys Home Right Right Right space # Last
keys Right space                  # Insert
keys Tab
type_text "Keyed Without A Mouse" # Title
keys Tab
type_text "K. Board"              # Author
keys Tab
type_text "1-111-11111-1"         # ISBN
keys shift+Tab shift+Tab shift+Tab # back to the navigator, on Insert
keys Right space                  # Post
stop

[ "$(sql 'SELECT COUNT(*) FROM tomeview;')" -eq $((count0 + 1)) ] ||
  fail "keyboard: no review was added to $count0"
row=$(sql "SELECT Title, Author, ISBN FROM tomeview WHERE Title = 'Keyed Without A Mouse';")
[ "$row" = "Keyed Without A Mouse|K. Board|1-111-11111-1" ] ||
  fail "keyboard: the posted review reads '$row'"
echo "ok: a review inserted, typed and posted with keys alone"
