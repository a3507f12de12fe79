#!/usr/bin/env bash
# bookreviews in a real X window, in both modes, on a sample table of its own
# (the private program directory and the window's places: bookreviews_session.sh).
source "$LP_SOURCE_DIR/tests/e2e/bookreviews_session.sh"

count0=$(sql 'SELECT COUNT(*) FROM tomeview;')
[ "$count0" -ge 12 ] || fail "sample table holds $count0 reviews"

# crop X Y W H: a region of the window on the screen as its pixels' checksum.
crop() {
  "$import_im" -window root "$work/shot.png"
  "$convert_im" "$work/shot.png" -crop "$3x$4+$((ox + $1))+$((oy + $2))" +repage \
    -depth 8 rgb:- | md5sum | cut -d' ' -f1
}
# The title box and the status caption's panel, read back together.
record_view() { crop 0 0 632 90; }
# view_is SUM / view_is_not SUM: the view matches (or differs from) SUM within
# 5 s; a loaded machine may paint later than the click returns. The view last
# seen is kept in $view.
view_is() {
  local i
  for i in $(seq 25); do
    view=$(record_view)
    [ "$view" = "$1" ] && return 0
    sleep 0.2
  done
  return 1
}
# settled_view: the view once two reads 0.3 s apart agree (the first paint is done).
settled_view() {
  local a b i
  a=$(record_view)
  for i in $(seq 20); do
    sleep 0.3
    b=$(record_view)
    [ "$a" = "$b" ] && break
    a=$b
  done
  echo "$b"
}
view_is_not() {
  local i
  for i in $(seq 25); do
    view=$(record_view)
    [ "$view" != "$1" ] && return 0
    sleep 0.2
  done
  return 1
}

# --- read-only mode: browse, try to change, leave the file byte-identical -------
cp "$db" "$work/before.db"
start
first=$(settled_view)
nav 2 # Next
view_is_not "$first" || fail "read-only: Next changed nothing on screen"
nav 1 # Prior
view_is "$first" || fail "read-only: Prior did not return to the first review"
nav 3 # Last
view_is_not "$first" || fail "read-only: Last shows the first review"
nav 0 # First
view_is "$first" || fail "read-only: First did not return to the first review"
# The buttons past the fourth are gone: a click there changes nothing.
nav 4
view_is "$first" || fail "read-only: a fifth navigator button reacted"
# Try to edit: type into the title box, click a rating.
click $((sx + 60)) $((sy + 31))
xdotool type --delay 20 "XYZ"
click $((sx + 139 + 8 + 3 * 47 + 6)) $((sy + 188 + 21))
nav 2
stop
cmp -s "$db" "$work/before.db" || fail "read-only session changed the table file"
echo "ok: read-only mode browses and writes nothing"

# --- the mode follows the process's first argument, also when it is an option
# the toolkit takes for itself -------------------------------------------------
start -style fusion Ed.Kai
first=$(settled_view)
nav 4 # Insert, were this editor mode
view_is "$first" || fail "'-style fusion Ed.Kai' started editor mode"
stop
start Ed.Kai -style fusion
first=$(settled_view)
nav 4 # Insert: the empty new record shows
view_is_not "$first" || fail "'Ed.Kai -style fusion' did not start editor mode"
nav 6 # Cancel
stop
cmp -s "$db" "$work/before.db" || fail "starting with options changed the table file"
echo "ok: the first argument decides the mode, whatever the toolkit takes"

# --- editor mode: insert a review with real clicks and keys, post it ----------
start Ed.Kai
nav 4 # Insert
click $((sx + 60)) $((sy + 31))                 # EditTitle
xdotool type --delay 20 "Typed In An X Window"
click $((sx + 30)) $((sy + 107))                # EditISBN
xdotool type --delay 20 "0-000-00000-1"
click $((sx + 30)) $((sy + 69))                 # EditAuthor
xdotool type --delay 20 "E. To End"
# RadioGroup2 "Good" (fourth of five columns of (245 - 10) / 5 pixels from 8).
click $((sx + 139 + 8 + 3 * 47 + 6)) $((sy + 188 + 21))
# The ISBN's check digit is wrong (it would be 0): the post asks first. Escape
# (No) goes back to the review unposted; Return (Yes) posts it anyway.
nav 5 # Post
box=$(lp_wait_named "$pid" Warning 30) || fail "editor: no warning about the ISBN's check digit"
xdotool windowactivate --sync "$box" key Escape
wait_active "$win" || fail "editor: the review window did not come back after No"
[ "$(sql 'SELECT COUNT(*) FROM tomeview;')" -eq "$count0" ] || fail "editor: No posted the review"
nav 5 # Post
box=$(lp_wait_named "$pid" Warning 30) || fail "editor: no warning at the second post"
xdotool windowactivate --sync "$box" key Return
wait_active "$win" || fail "editor: the review window did not come back after Yes"
stop

count1=$(sql 'SELECT COUNT(*) FROM tomeview;')
[ "$count1" -eq $((count0 + 1)) ] || fail "editor: $count1 reviews after posting one to $count0"
row=$(sql "SELECT Title, Author, ISBN, QualityOfWriting, TechnicalContentsQuality,
                  ValueForMoney, OverallAssessment, coalesce(Level, 'null')
           FROM tomeview WHERE Title = 'Typed In An X Window';")
[ "$row" = "Typed In An X Window|E. To End|0-000-00000-1|4|0|0|0|0" ] ||
  fail "editor: the posted review reads '$row'"
echo "ok: editor mode inserts and posts a review, after a warning about its ISBN"

# --- killed while editing: the posted reviews stay, the file stays whole -----
start Ed.Kai
nav 3 # Last: the review posted above
click $((sx + 60)) $((sy + 31))
xdotool key End
xdotool type --delay 20 " (unsaved)"
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
pid=
[ "$(sql 'PRAGMA integrity_check;')" = ok ] || fail "the table file is damaged after a kill"
[ "$(sql 'SELECT COUNT(*) FROM tomeview;')" -eq "$count1" ] || fail "a kill changed the number of reviews"
[ "$(sql "SELECT COUNT(*) FROM tomeview WHERE Title = 'Typed In An X Window';")" -eq 1 ] ||
  fail "the posted review is gone after a kill"
echo "ok: a kill during an edit loses only the unposted change"

# --- a second copy on the same table is refused, the file stays as it was -----
cp "$db" "$work/before.db"
start Ed.Kai
"$work/bin/bookreviews" >"$work/second.log" 2>&1 &
second_pid=$!
# Its first window is the error box with the engine's message; once that is
# closed, the window opens without records.
box=$(wait_error_box "$second_pid" 60) || fail "the second copy showed nothing"
xdotool windowactivate --sync "$box" key Return
sleep 1
kill -0 "$second_pid" 2>/dev/null || fail "the second copy did not open its window after the message"
kill "$second_pid" 2>/dev/null || true
wait "$second_pid" 2>/dev/null || true
stop
cmp -s "$db" "$work/before.db" || fail "a refused second copy changed the table file"
echo "ok: a second copy leaves the table alone"
