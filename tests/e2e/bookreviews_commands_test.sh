#!/usr/bin/env bash
# bookreviews' start-up and commands in a real X window: the splash under the
# hourglass, the about and magazine windows (popup menu, double click, closed
# by a click, a key or the main window), the two information boxes, the code
# shortcuts and a cover loaded through the real file dialog, both posted and
# read back from the table file; in read-only mode the cover fails and the file
# stays byte-identical. (The boxes' texts are checked word for word by the
# window's unit tests; here their lines are counted on the screen.)
#
# The private program directory and the window's places come from
# bookreviews_session.sh. Texts that are build settings are read from the
# build's CMake cache.
#
# Screen places: the splash is 488 wide and centred; Label1 (title line) at
# 12,178 461 x 16, EmbossLabel1 (credits, red) at 12,199 462 x 40,
# EmbossLabel2 (notice, yellow) at 12,237, or at 12,199 in the magazine
# variant. In the review window the scroll box's children sit at (6, 47):
# Image1 at 323,124 (60 x 40), EditTitle at 6,21, EditCode at 6,135, DBImage1
# at 392,20 (229 x 256).
source "$LP_SOURCE_DIR/tests/e2e/bookreviews_session.sh"

setting() { sed -n "s/^BOOKREVIEWS_$1:STRING=//p" "$LP_BUILD_DIR/CMakeCache.txt"; }
code=$(setting EDITOR_MODE_CODE)
[ -n "$code" ] || fail "no editor-mode code in the build's cache"
xcursor=$LP_BUILD_DIR/test-bin/lp_xcursor
holdopen=$LP_BUILD_DIR/test-bin/liblp_holdopen.so
[ -x "$xcursor" ] && [ -f "$holdopen" ] || fail "the test helpers are not built"

# --- helpers ------------------------------------------------------------------

# wait_window PID W H: the id of PID's visible window of that size (10 s).
wait_window() {
  local size="$2 $3"
  has_size() { [ "$(size_of "$1" 2>/dev/null)" = "$size" ]; }
  lp_wait_for "$1" 10 has_size
}
# wait_gone WINDOW: true once the window is unmapped or destroyed (5 s).
wait_gone() {
  local i
  for i in $(seq 50); do
    xwininfo -id "$1" 2>/dev/null | grep -q IsViewable || return 0
    sleep 0.1
  done
  return 1
}
# origin WINDOW: sets wx, wy to its client area's place on the screen.
origin() { read -r wx wy < <(lp_client_origin "$1"); }
# shot: the screen, now, in $work/shot.png.
shot() { "$import_im" -window root "$work/shot.png"; }
# pixels X Y W H COLOUR: how many pixels of that screen region (of the last
# shot) are near COLOUR.
pixels() {
  "$convert_im" "$work/shot.png" -crop "$3x$4+$1+$2" +repage -fuzz 12% \
    -fill black +opaque "$5" -fill white -opaque "$5" -format '%[fx:int(mean*w*h+0.5)]' info:
}
# cursor: the name of the cursor shown where the pointer is.
cursor() { "$xcursor" | sed -n 's/^name=\([^ ]*\) .*/\1/p'; }
# box_lines BOX: the text lines a message box shows, read on its pixels: the
# number of bands of ink in its text area (right of the icon, above the
# button), then "gap" when one space between them holds an empty line, else
# "even". (Qt's boxes on X have no copy command to read their text with.)
box_lines() {
  local w h
  origin "$1"
  read -r w h < <(size_of "$1")
  shot
  "$convert_im" "$work/shot.png" -crop "$((w - 60))x$((h - 50))+$((wx + 50))+$wy" +repage \
    -colorspace gray -negate -scale "1x$((h - 50))!" -depth 8 txt:- |
    sed -n 's/^0,\([0-9]*\): (\([0-9]*\).*/\1 \2/p' |
    awk '{ v[$1] = $2; n = $1; if ($2 > most) most = $2 }
         END {
           # Rows through the bodies of the letters hold the most ink; the
           # ascenders and descenders of close lines may touch, the bodies not.
           for (i = 0; i <= n; i++) body[i] = v[i] > most / 4
           # A lone blank row inside a line (below its capitals) is no gap.
           for (i = 1; i < n; i++) if (!body[i] && body[i - 1] && body[i + 1]) body[i] = 1
           bands = 0; inside = 0; gap = 0; widest = 0; narrowest = 1e9
           for (i = 0; i <= n; i++) {
             ink = body[i]
             if (ink && !inside && ++bands > 1) {
               if (gap > widest) widest = gap
               if (gap < narrowest) narrowest = gap
             }
             gap = ink ? 0 : gap + 1
             inside = ink
           }
           print bands, (bands > 1 && widest > 1.6 * narrowest) ? "gap" : "even"
         }'
}

image1() { echo $((ox + sx + 323 + 30)) $((oy + sy + 124 + 20)); }
# menu KEY: the popup menu of Image1, then the item with that access key.
menu() {
  read -r mx my < <(image1)
  xdotool mousemove --sync "$mx" "$my" click 3
  lp_wait_popup "$pid" >/dev/null || fail "no popup menu on a right click"
  xdotool key "$1"
}

# load_cover PATH: a double click on the cover, then PATH typed into the file
# dialog's name box (reached by its access key: the file list has the focus)
# and Return; sets dialog to the dialog's window.
load_cover() {
  click $((sx + 392 + 100)) $((sy + 20 + 100))
  xdotool click --repeat 2 --delay 60 1
  dialog=$(lp_wait_named "$pid" "Book Cover Bitmap" 10) || fail "a double click on the empty cover opened no dialog"
  wait_active "$dialog" || fail "the file dialog did not become active"
  xdotool key alt+n
  xdotool type --delay 20 "$1"
  xdotool key Return
  # A second Return when the name's completion list took the first.
  wait_gone "$dialog" || xdotool key Return
  wait_gone "$dialog" || fail "the file dialog did not take the typed path"
}

# --- start-up: the splash under the hourglass while the table opens -----------
# The library holds the program while it locks its table, until the gate goes.
touch "$work/gate"
LP_HOLD_GATE=$work/gate LD_PRELOAD=$holdopen \
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0" "$work/bin/bookreviews" &
pid=$!
splash=$(wait_window "$pid" 488 207) || fail "no splash window while the table opens"
origin "$splash"
[ "$wx" -eq $(((1024 - 488) / 2)) ] || fail "the splash is not centred (left $wx)"
sleep 0.5
shot
[ "$(pixels $((wx + 12)) $((wy + 178)) 461 16 '#800000')" -gt 40 ] ||
  fail "the splash shows no title line"
[ "$(pixels $((wx + 12)) $((wy + 13)) 461 40 '#101a33')" -gt 500 ] ||
  fail "the splash shows no picture"
[ "$(pixels "$wx" "$wy" 488 207 '#ff0000')" -lt 20 ] || fail "the splash shows the credits"
xdotool mousemove --sync $((wx + 240)) $((wy + 100))
sleep 0.3
busy=$(cursor)
[ "$busy" != left_ptr ] || fail "the arrow shows over the splash while the table opens"
rm "$work/gate"
win=$(lp_wait_named "$pid" "Review Database" 60) || fail "no review window after the splash"
wait_gone "$splash" || fail "the splash stayed after the review window came"
wait_active "$win" || fail "the review window did not become active"
read -r ox oy < <(lp_client_origin "$win")
# Over a text box the arrow shows, not the text cursor: the arrow everywhere.
xdotool mousemove --sync $((ox + sx + 60)) $((oy + sy + 31))
sleep 0.3
[ "$(cursor)" = left_ptr ] || fail "after the splash the cursor over a text box is '$(cursor)'"
echo "ok: the splash shows picture and title under the hourglass, then the arrow"

# --- about and magazine windows ------------------------------------------------
menu a
about=$(wait_window "$pid" 488 303) || fail "About... opened no 303-pixel window"
origin "$about"
sleep 0.5
shot
[ "$(pixels $((wx + 12)) $((wy + 199)) 462 38 '#ff0000')" -gt 100 ] || fail "the about window shows no credits"
[ "$(pixels $((wx + 12)) $((wy + 237)) 462 50 '#ffff00')" -gt 100 ] ||
  fail "the about window shows no magazine text below the credits"
[ "$(pixels $((wx + 12)) $((wy + 178)) 461 16 '#800000')" -gt 40 ] || fail "the about window lost its title line"
xdotool mousemove --sync $((wx + 240)) $((wy + 100)) click 1
wait_gone "$about" || fail "a click did not close the about window"
echo "ok: About... shows the credits above the magazine text; a click closes it"

read -r mx my < <(image1)
xdotool mousemove --sync "$mx" "$my" click --repeat 2 --delay 60 1
about=$(wait_window "$pid" 488 303) || fail "a double click on Image1 opened no about window"
wait_active "$about" || fail "the about window did not become active"
xdotool key x
wait_gone "$about" || fail "a key did not close the about window"
echo "ok: a double click on the small picture opens the about window; a key closes it"

menu v
magazine=$(wait_window "$pid" 488 260) || fail "the magazine item opened no 260-pixel window"
origin "$magazine"
sleep 0.5
shot
[ "$(pixels $((wx + 12)) $((wy + 199)) 462 50 '#ffff00')" -gt 100 ] ||
  fail "the magazine window shows no magazine text where the credits stand"
[ "$(pixels $((wx + 12)) $((wy + 178)) 461 16 '#800000')" -lt 10 ] || fail "the magazine window shows a title line"
[ "$(pixels "$wx" "$wy" 488 260 '#ff0000')" -lt 20 ] || fail "the magazine window shows the credits"
# A click on the review window beside it deactivates it.
click 20 420
wait_gone "$magazine" || fail "a click on the review window did not close the magazine window"
wait_active "$win" || fail "the review window did not take over"
echo "ok: the magazine window shows the notice without title line; the main window closes it"

# --- the two information boxes --------------------------------------------------
# info_box KEY LINES WHAT: the menu item of access key KEY shows an
# information box whose text runs as LINES (box_lines), closed by OK.
info_box() {
  menu "$1"
  box=$(lp_wait_named "$pid" Information 10) || fail "$3: no box"
  wait_active "$box" || fail "$3: the box did not become active"
  lines=$(box_lines "$box")
  [ "$lines" = "$2" ] || fail "$3: the box shows '$lines' lines"
  xdotool key Return
  wait_gone "$box" || fail "$3: OK did not close the box"
}
# Three lines: the lone carriage returns of the text break them.
info_box w "3 even" "Tomeview on the WWW..."
# Three lines of invitation, an empty line, name and three lines of address.
name=$(setting REVIEWER_NAME)
info_box "$(printf '%s' "${name:0:1}" | tr '[:upper:]' '[:lower:]')" "7 gap" "the reviewer's item"
stop
echo "ok: both information boxes show their lines"

# --- editor mode: the code shortcuts, posted and read back ------------------------
count0=$(sql 'SELECT COUNT(*) FROM tomeview;')
start "$code"
for key in C D N O; do
  nav 4 # Insert
  click $((sx + 60)) $((sy + 31))
  xdotool type --delay 20 "Shortcut $key"
  click $((sx + 30)) $((sy + 107))
  xdotool type --delay 20 "0-000-0000$key"
  click $((sx + 30)) $((sy + 145)) # EditCode, empty on the new record
  xdotool type --delay 20 "$key"
  nav 5 # Post
done
stop
codes=$(sql "SELECT Code FROM tomeview WHERE Title LIKE 'Shortcut _' ORDER BY Title;" | tr '\n' ' ')
[ "$codes" = "CD-ROM Disk None On-line " ] || fail "the shortcuts stored: $codes"
[ "$(sql 'SELECT COUNT(*) FROM tomeview;')" -eq $((count0 + 4)) ] || fail "the shortcuts did not post four reviews"
echo "ok: C, D, N and O fill an empty code box and reach the file"

# --- a cover through the real file dialog -----------------------------------------
"$convert_im" -size 60x80 xc:'#208080' "bmp3:$work/scan.bmp"
start "$code"
nav 3 # Last: "Shortcut O", no cover yet
load_cover "$work/scan" # without extension: the dialog adds BMP's
nav 5 # Post
stop
[ "$(sql "SELECT hex(Cover) FROM tomeview WHERE Title = 'Shortcut O';")" = \
  "$(od -An -v -tx1 "$work/scan.bmp" | tr -d ' \n' | tr '[:lower:]' '[:upper:]')" ] ||
  fail "the loaded cover is not the file's bytes"
echo "ok: a cover typed into the file dialog is loaded, posted and read back"

# --- read-only mode: the dialog shows, loading fails, the file stays --------------
cp "$db" "$work/before.db"
start
nav 3 # Last: "Shortcut O", now with a cover
nav 1 # Prior: "Shortcut N", none
load_cover "$work/scan.bmp"
box=$(wait_error_box "$pid" 10) || fail "read-only: no error box"
# The box opens right after keys were typed into the file dialog; on a busy
# machine the window manager may withhold the focus from it (its focus
# stealing rule compares those keys' times), so a user would click it.
wait_active "$box" || xdotool windowactivate --sync "$box" ||
  fail "read-only: the error box cannot be activated"
lines=$(box_lines "$box")
[ "$lines" = "1 even" ] || fail "read-only: the error box shows '$lines' lines"
xdotool key Return
wait_gone "$box" || fail "read-only: OK did not close the error box"
stop
cmp -s "$db" "$work/before.db" || fail "read-only: loading a cover changed the table file"
echo "ok: read-only mode shows the dialog, refuses the cover and leaves the file alone"

# --- a table that cannot be opened: its message comes to the front -------------
# The error box shows while the splash is up; the splash, deactivated, makes way.
# (A directory stands where the table belongs; with nothing there at all the
# first run's advice shows instead, bookreviews_firstrun_test.sh.)
mv "$db" "$work/away.db"
mkdir "$db"
"$work/bin/bookreviews" &
pid=$!
box=$(wait_error_box "$pid" 10) || fail "a table that cannot be opened showed no error box"
wait_active "$box" || fail "the error box for a table that cannot be opened is not in front"
for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
  [ "$(size_of "$id" 2>/dev/null)" = "488 207" ] && { wait_gone "$id" || fail "the splash stays over the error box"; }
done
xdotool key Return
win=$(lp_wait_named "$pid" "Review Database" 30) || fail "no review window after the error box"
stop
rmdir "$db"
mv "$work/away.db" "$db"
echo "ok: the message of a table that cannot be opened comes to the front, not behind the splash"
