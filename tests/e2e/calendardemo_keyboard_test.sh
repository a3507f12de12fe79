#!/usr/bin/env bash
# calendardemo from the keyboard alone, in a real X window: the calendar has
# the focus from the start; Page Down/Page Up change the month, Ctrl+Page
# Down/Ctrl+Page Up the year, the arrows and Ctrl+Home/Ctrl+End select a
# day, Tab and Space press "Next". After each key the screenshot must show the
# month the calendar should (its blank cells before day 1 and after the last
# day, every day yellow) and the keyboard's frame on the selected day.
source "$LP_SOURCE_DIR/tests/e2e/calendardemo_session.sh"

keys() { xdotool key --clearmodifiers --delay 80 "$@"; }

# The selected date, kept by this script as the calendar should keep it.
year=${month%-*} mon=${month#*-} day=$today
shown() { printf '%04d-%02d' "$((10#$year))" "$((10#$mon))"; }
set_date() { # YYYY-MM-DD
  year=$(date -d "$1" +%Y) mon=$(date -d "$1" +%m) day=$(date -d "$1" +%-d)
}
# by_months N: the month N later (earlier), the day kept where the month has
# it, else its last day.
by_months() {
  local first last
  first=$(date -d "$(shown)-01 $1 month" +%Y-%m)
  last=$(days_in "$first")
  set_date "$first-$((day < last ? day : last))"
}

# selected_state CELLS: the month on show, every day yellow, the frame on the
# selected day.
selected_state() {
  local col row got
  all_days_yellow "$1" "$(shown)" || return 1
  read -r col row < <(day_cell "$(shown)" "$day")
  got=$(awk '$1 == "focus" { print $2, $3 }' "$1" | tr '\n' ' ')
  [ "$got" = "$col $row " ] || { echo "the focus frame on cells '$got', want '$col $row ' (day $day)"; return 1; }
}
step() { # KEYS NAME: press KEYS, then the screen shows the kept date
  keys $1
  check_state "$2: $(shown)-$day" selected_state
}

for i in $(seq 100); do
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$((win))" ] && break
  sleep 0.1
done
check_state "start: $(shown)-$day selected" selected_state

by_months 1
step Page_Down "Page Down shows the next month"
by_months -1
by_months -1
step "Page_Up Page_Up" "Page Up twice goes back two months"
by_months 12
step ctrl+Page_Down "Ctrl+Page Down shows the next year"
by_months -12
step ctrl+Page_Up "Ctrl+Page Up the year before"
set_date "$(shown)-$day +8 days"
step "Right Down" "Right and Down select a day and a week later"
set_date "$(shown)-01"
step ctrl+Home "Ctrl+Home selects the first day"
set_date "$(shown)-$(days_in "$(shown)")"
step ctrl+End "Ctrl+End the last"
set_date "$(shown)-$day -1 day"
step Left "Left the day before"

# --- Tab to "Next" and Space: the next month, every day reset to yellow.
keys Tab space
by_months 1
next_state() { all_days_yellow "$1" "$(shown)"; }
check_state "Tab and Space press Next: $(shown)" next_state

kill -0 "$pid" || fail "calendardemo ended early"
echo "PASS"
