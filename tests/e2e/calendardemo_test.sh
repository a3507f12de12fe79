#!/usr/bin/env bash
# calendardemo in a real X window: real clicks on its buttons, screenshot pixels
# of the calendar's day cells read back after each step.
source "$LP_SOURCE_DIR/tests/e2e/calendardemo_session.sh"

click_form() { # X Y in the form's client area
  xdotool mousemove "$((ox + $1))" "$((oy + $2))" click 1
}

# --- right after start: every day yellow and solid, header and blanks blue.
start_state() { all_days_yellow "$1" "$month"; }
check_state "start: the current month yellow on blue" start_state

# --- "Color Day 8": red diagonal cross-hatching over the grid colour on day 8.
click_form 213 228
day8_state() {
  local d
  if [ "$today" -eq 8 ]; then
    expect_has "$1" "$month" 8 "$RED" || return 1 # over the highlight instead
  else
    expect_has "$1" "$month" 8 "$RED" "$BLUE" || return 1
  fi
  [[ "$(region_colours "$1" $(day_cell "$month" 8))" != *"$YELLOW"* ]] || { echo "day 8 still yellow"; return 1; }
  for ((d = 1; d <= $(days_in "$month"); d++)); do
    [ "$d" -eq 8 ] || expect_cell "$1" "$month" "$d" "$YELLOW" || return 1
  done
}
check_state "Color Day 8: day 8 hatched red, the rest yellow" day8_state

# --- "Next": the next month, every day yellow again (day 8 included).
click_form 85 228
month=$(date -d "$month-01 +1 month" +%Y-%m)
check_state "Next: $month all yellow" start_state

# --- "Lots Of Colors": the listed colours and styles.
click_form 224 276
selected=$today
last=$(days_in "$month")
[ "$selected" -le "$last" ] || selected=$last
lots_state() {
  local cells=$1 entry d want
  # Solid days show exactly their colour.
  for entry in 1:#000000 2:#FF0000 3:#800000 5:#008000 7:#808000 9:#000080 11:#800080 \
    13:#008080 15:#808080 17:#C0C0C0 18:#00FFFF 19:#FF0000 20:#00FFFF 21:#00FF00 \
    23:#0000FF 25:#FF00FF 27:#00FFFF 28:#00FFFF; do
    d=${entry%%:*} want=${entry#*:}
    expect_cell "$cells" "$month" "$d" "$want" || return 1
  done
  # Day 4 is clear: the grid colour (or the highlight on the selected day).
  [ "$selected" -eq 4 ] || expect_cell "$cells" "$month" 4 "$BLUE" || return 1
  # Days 6..16 even are red hatching over the grid colour.
  for d in 6 8 10 12 14 16; do
    if [ "$d" -eq "$selected" ]; then
      expect_has "$cells" "$month" "$d" "$RED" || return 1
    else
      expect_has "$cells" "$month" "$d" "$RED" "$BLUE" || return 1
    fi
  done
  expect_frame_cells "$cells" "$month"
}
check_state "Lots Of Colors: days painted as listed" lots_state

# --- a real click on day 4 (clear) selects it: the highlight shows through.
read -r col row < <(day_cell "$month" 4)
xdotool mousemove "$((cal_x + $(axis_start $cal_w "$col") + 30))" \
  "$((cal_y + $(axis_start $cal_h "$row") + 8))" click 1
day4_selected() {
  local got
  got=$(region_colours "$1" "$col" "$row")
  [ "$got" != "$BLUE " ] && [ "$(wc -w <<<"$got")" -eq 1 ] ||
    { echo "day 4: got '$got', want one colour other than blue"; return 1; }
}
check_state "a click on day 4 selects it" day4_selected

# --- "Next" after "Lots Of Colors": every day of the next month aqua, solid.
click_form 85 228
month=$(date -d "$month-01 +1 month" +%Y-%m)
all_days_aqua() { month_cells "$1" "$month" '#00FFFF'; }
check_state "Next after Lots Of Colors: $month all aqua" all_days_aqua

kill -0 "$pid" || fail "calendardemo ended early"
echo "PASS"
