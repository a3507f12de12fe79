#!/usr/bin/env bash
# bookreviews from the keyboard alone, in a real X window: Tab to the
# navigator, move to the last review, insert one, type it, post it, and read
# it back from the table file. On the way, Shift+F10 and the Menu key open
# the menu at the focused control: the review menu at the navigator, the
# editing menu at a text box, each far from the pointer, which waits in the
# screen's corner from before the start. No mouse event is sent.
source "$LP_SOURCE_DIR/tests/e2e/bookreviews_session.sh"

keys() { xdotool key --clearmodifiers --delay 80 "$@"; }
type_text() { xdotool type --delay 20 "$1"; }

# menu KEYS NAME X Y: KEYS open a menu with its corner at client X Y (the
# focused control's centre); Escape closes it again.
menu() {
  local msg
  keys $1
  msg=$(lp_popup_at "$pid" $((ox + $3)) $((oy + $4))) || fail "$2: $msg (the focused control)"
  keys Escape
  lp_wait_no_popup "$pid" || fail "$2: Escape left the menu open"
  echo "ok: $2 opens the menu at the focused control"
}

count0=$(sql 'SELECT COUNT(*) FROM tomeview;')
xdotool mousemove 1010 750
start Ed.Kai
keys Tab                          # the navigator, its First button
# The navigator: 201 x 25 at 10,8.
menu shift+F10 "Shift+F10 on the navigator" 110 20
menu Menu "the Menu key on the navigator" 110 20
keys Home Right Right Right space # Last
keys Right space                  # Insert
keys Tab
# The Title box: 375 x 20 at 6,21 in the scroll box.
menu Menu "the Menu key in the Title box" $((sx + 6 + 187)) $((sy + 21 + 9))
menu shift+F10 "Shift+F10 in the Title box" $((sx + 6 + 187)) $((sy + 21 + 9))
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
