#!/usr/bin/env bash
# toolbardemo's layout in a real X session: three toolbars on the left edge
# of the small demo window wrap into a second column, all whole and all
# reachable.
set -euo pipefail
source "$LP_SOURCE_DIR/tests/e2e/toolbardemo_session.sh"

td_session 1024x768
td_launch
expect "start layout" "top:399 left:259 bottom:182 floats:0"

# --- three toolbars on the left edge: 259 + 287 + 55 do not fit the 380
# pixels inside the band, so the band takes a second column (62 wide). The
# toolbars keep their order along the edge, line by line: one that comes in
# stands where it was dropped among the others (the bottom toolbar, released
# near the band's top, goes first), and a toolbar that no longer fits its
# column starts the next. Each stays whole inside the window.
drag $((ox + 3)) $((oy + 3)) $((ox + 5)) $((oy + 150))           # the top toolbar
drag $((ox + 3)) $((oy + ch - 29)) $((ox + 5)) $((oy + 150))     # the bottom toolbar
for i in $(seq 30); do
  shot
  [ "$(pixel 0 200)$(pixel 61 200)$(pixel 62 200)" = "#FFFFFF#B8B8B8#EFEFEF" ] && break
  sleep 0.1
done
[ "$(pixel 0 200)$(pixel 61 200)$(pixel 62 200)" = "#FFFFFF#B8B8B8#EFEFEF" ] ||
  fail "the left band is not two columns wide: $(pixel 0 200) $(pixel 61 200) $(pixel 62 200)"
# The far ends of the toolbars down each column, through their margins.
col1=$(shadows v 3 1 378) col2=$(shadows v 33 1 378)
[ "$col1" = "55 314 " ] || fail "first column: toolbars end at '$col1', want '55 314 '"
[ "$col2" = "287 " ] || fail "second column: toolbar ends at '$col2', want '287 '"
echo "ok: three toolbars on the left edge in two columns, all whole"

kill -0 "$pid" || fail "toolbardemo ended early"
echo "PASS"
