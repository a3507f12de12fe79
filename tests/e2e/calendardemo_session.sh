# Sourced by the calendardemo end-to-end tests: a private X session with the
# program started in it, and readers of its calendar from screenshot pixels.
#
# The cell positions follow from the calendar's fixed geometry: it sits at 1,1 in
# Panel1 (the panel's bevel), 425 x 199 pixels, 7 x 7 cells with 1-pixel grid
# lines; the spare pixels of each axis go to the first columns and rows. The
# day of a cell follows from the month on show and StartOfWeek 0 (Sunday first).
set -euo pipefail
source "$LP_SOURCE_DIR/scripts/xsession.sh"

bin=$LP_BUILD_DIR/bin/calendardemo
work=$(mktemp -d)
cleanup_work() { rm -rf "$work"; }

lp_start_x 1024x768
trap 'kill "$pid" 2>/dev/null || true; lp_stop_x; cleanup_work' EXIT

convert_im=$(lp_im convert)
import_im=$(lp_im import)

fail() { echo "FAIL: $*" >&2; exit 1; }

# The program reads today's date when it starts, and the checks below read it
# again a moment later: a start within two minutes of midnight waits for the
# new day, so that both reads see the same date.
to_midnight=$(($(date -d 'tomorrow 00:00' +%s) - $(date +%s)))
if [ "$to_midnight" -lt 120 ]; then sleep "$((to_midnight + 1))"; fi

# The pointer waits in the screen's far corner, off the window: a test that
# sends keys alone sends no pointer event after the start.
xdotool mousemove 1010 750
"$bin" &
pid=$!
win=$(lp_wait_window "$pid" 60) || fail "calendardemo showed no window"
read -r ox oy < <(lp_client_origin "$win")

cal_w=425 cal_h=199
cal_x=$((ox + 1)) cal_y=$((oy + 1))

# axis_start SIZE INDEX: first pixel of column (row) INDEX along an axis of
# SIZE pixels: 6 one-pixel lines, the spare pixels to the first cells.
axis_start() {
  local avail=$(($1 - 6)) k pos=0
  for ((k = 0; k < $2; k++)); do pos=$((pos + avail / 7 + (k < avail % 7 ? 1 : 0) + 1)); done
  echo "$pos"
}

# month_offset YYYY-MM: the day number of column 0 in week row 1 (Sunday first).
month_offset() {
  local w r
  w=$(date -d "$1-01" +%w)   # 0 = Sunday
  r=$(((w + 1) % 7))         # the control's (DayOfWeek - StartOfWeek + 7) mod 7
  if [ "$r" -eq 0 ]; then echo -5; else echo $((2 - r)); fi
}

days_in() { date -d "$1-01 +1 month -1 day" +%d | sed 's/^0//'; }

# cell_table SHOT: one line per cell, "COL ROW #RRGGBB ...", the distinct
# colours (sorted) of a 10 x 16 strip 3 pixels inside the cell's top-left
# corner: clear of the grid lines, the header edges, the focus rectangle and
# the centred text; and "focus COL ROW" for the cell that shows the focus
# rectangle. One pass over the calendar's pixels for all 49 cells.
cell_table() {
  "$convert_im" "$1" -crop "${cal_w}x${cal_h}+$cal_x+$cal_y" +repage -depth 8 \
    -compress none ppm:- | awk -v W=$cal_w -v H=$cal_h '
    function start(size, i,   avail, base, rem, k, pos) {
      avail = size - 6; base = int(avail / 7); rem = avail % 7; pos = 0
      for (k = 0; k < i; k++) pos += base + (k < rem ? 1 : 0) + 1
      return pos
    }
    NR == 1 { next }                 # P3
    { for (f = 1; f <= NF; f++) tok[n++] = $f }
    END {
      # tok[0], tok[1]: width, height; tok[2]: maximum; then R G B per pixel.
      for (r = 0; r < 7; r++) for (c = 0; c < 7; c++) {
        x0 = start(W, c) + 3; y0 = start(H, r) + 3
        split("", seen); m = 0
        for (y = y0; y < y0 + 16; y++) for (x = x0; x < x0 + 10; x++) {
          p = 3 + 3 * (y * W + x)
          hex = sprintf("#%02X%02X%02X", tok[p], tok[p + 1], tok[p + 2])
          if (!(hex in seen)) { seen[hex] = 1; list[m++] = hex }
        }
        for (a = 1; a < m; a++) for (b = a; b > 0 && list[b - 1] > list[b]; b--) {
          t = list[b]; list[b] = list[b - 1]; list[b - 1] = t
        }
        line = c " " r
        for (a = 0; a < m; a++) line = line " " list[a]
        print line
        # The focus frame: dotted down the first column of the cell, so
        # there every pixel differs from the next.
        x = start(W, c); dotted = 1
        for (y = start(H, r); y < start(H, r) + 20; y++) {
          p = 3 + 3 * (y * W + x); q = p + 3 * W
          if (tok[p] == tok[q] && tok[p + 1] == tok[q + 1] && tok[p + 2] == tok[q + 2]) { dotted = 0; break }
        }
        if (dotted) print "focus " c " " r
      }
    }'
}

# region_colours TABLE COL ROW: the cell's colours from a cell table, each
# followed by a blank.
region_colours() {
  awk -v c="$2" -v r="$3" '$1 == c && $2 == r { for (i = 3; i <= NF; i++) printf "%s ", $i }' "$1"
}

day_cell() { # YYYY-MM DAY -> "COL ROW"
  local off n
  off=$(month_offset "$1"); n=$(($2 - off))
  echo "$((n % 7)) $((n / 7 + 1))"
}

# shoot: a screenshot of the screen turned into a cell table; prints its path.
shoot() {
  "$import_im" -window root "$work/shot.png"
  cell_table "$work/shot.png" >"$work/cells"
  echo "$work/cells"
}

# check_state NAME FUNCTION: runs FUNCTION on the cell table of a fresh
# screenshot until it passes (the repaint lands a moment after the click).
check_state() {
  local name=$1 fn=$2 i msg
  for i in $(seq 20); do
    if msg=$($fn "$(shoot)" 2>&1); then echo "ok: $name"; return 0; fi
    sleep 0.15
  done
  fail "$name: $msg"
}

YELLOW='#FFFF00' BLUE='#0000FF' RED='#FF0000'
month=$(date +%Y-%m)
today=$(date +%d | sed 's/^0//')

# expect_cell CELLS MONTH DAY WANT: the strip of DAY holds exactly the colours WANT.
expect_cell() {
  local got col row
  read -r col row < <(day_cell "$2" "$3")
  got=$(region_colours "$1" "$col" "$row")
  [ "$got" = "$4 " ] || { echo "day $3 of $2 at cell $col,$row: got '$got', want '$4'"; return 1; }
}

# expect_has CELLS MONTH DAY COLOUR...: the strip of DAY shows each COLOUR.
expect_has() {
  local cells=$1 m=$2 d=$3 got col row c; shift 3
  read -r col row < <(day_cell "$m" "$d")
  got=$(region_colours "$cells" "$col" "$row")
  for c in "$@"; do
    [[ "$got" == *"$c"* ]] || { echo "day $d of $m: got '$got', want $c among them"; return 1; }
  done
}

# Header row and the blank cells before day 1 and after the last day are blue.
expect_frame_cells() {
  local cells=$1 m=$2 off last col row n got
  off=$(month_offset "$m"); last=$(days_in "$m")
  for col in 0 1 2 3 4 5 6; do
    got=$(region_colours "$cells" "$col" 0)
    [ "$got" = "$BLUE " ] || { echo "header cell $col: got '$got'"; return 1; }
  done
  for row in 1 2 3 4 5 6; do
    for col in 0 1 2 3 4 5 6; do
      n=$((col + off + (row - 1) * 7))
      if [ "$n" -lt 1 ] || [ "$n" -gt "$last" ]; then
        got=$(region_colours "$cells" "$col" "$row")
        [ "$got" = "$BLUE " ] || { echo "blank cell $col,$row of $m: got '$got'"; return 1; }
      fi
    done
  done
}

# month_cells CELLS MONTH COLOUR: every day of MONTH shows exactly COLOUR,
# the header row and the blank cells blue. One pass over the table.
month_cells() {
  awk -v off="$(month_offset "$2")" -v last="$(days_in "$2")" -v want="$3" -v blue="$BLUE" -v m="$2" '
    $1 == "focus" { next }
    {
      got = ""
      for (i = 3; i <= NF; i++) got = got $i " "
      n = $1 + off + ($2 - 1) * 7
      w = ($2 == 0 || n < 1 || n > last) ? blue : want
      if (got != w " ") {
        where = $2 == 0 ? "header cell" : w == blue ? "blank cell" : "day " n " at cell"
        printf "%s %s,%s of %s: got \"%s\", want \"%s\"\n", where, $1, $2, m, got, w
        bad = 1
        exit
      }
    }
    END { exit bad }' "$1"
}

all_days_yellow() { month_cells "$1" "$2" "$YELLOW"; } # CELLS MONTH

