#!/usr/bin/env bash
# Prices typed into the real review window under the user's locale: the
# locale's decimal mark and thousands separator are taken, a text written the
# way another locale writes numbers is refused with a message, and the file
# read back holds exactly what was typed (the private program directory and
# the window's places: bookreviews_session.sh).
source "$LP_SOURCE_DIR/tests/e2e/bookreviews_session.sh"

first_price() { sql 'SELECT quote(Price) FROM tomeview ORDER BY RecId LIMIT 1;'; }

# type_price TEXT: on the first review, replaces the Price box's text and posts.
type_price() {
  click $((sx + 323 + 30)) $((sy + 97 + 10)) # EditPrice
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$1"
  nav 5 # Post
}

# Locale, a price as that locale writes it and what it stores, and a price
# written the other way round, which the locale refuses.
cases=(
  "de_DE.UTF-8|1.234,50|1234.5|12.50"
  "fr_FR.UTF-8|1 234,50|1234.5|12.50"
  "en_US.UTF-8|1,234.50|1234.5|12,50"
)
for c in "${cases[@]}"; do
  IFS='|' read -r locale typed stored refused <<<"$c"
  export LC_ALL=$locale LANG=$locale

  start Ed.Kai
  type_price "$typed"
  stop
  [ "$(first_price)" = "$stored" ] ||
    fail "$locale: '$typed' typed and posted, the file holds $(first_price), not $stored"

  cp "$db" "$work/before.db"
  start Ed.Kai
  type_price "$refused"
  box=$(wait_error_box "$pid" 20) || fail "$locale: '$refused' was posted without a word"
  xdotool windowactivate --sync "$box" key Return
  sleep 0.5
  nav 6 # Cancel
  stop
  cmp -s "$db" "$work/before.db" || fail "$locale: the refused '$refused' changed the table file"
  echo "ok: $locale takes '$typed' as $stored and refuses '$refused'"
done
unset LC_ALL LANG
