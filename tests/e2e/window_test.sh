#!/usr/bin/env bash
# Forms in a real X session with a window manager, where the offscreen
# platform cannot show it: deactivation when another program's window becomes
# active, a borderless stay-on-top form that stays above the window of
# another program raised over it, and a form painted by Show while its
# program does not run its event loop yet.
set -euo pipefail
source "$LP_SOURCE_DIR/scripts/xsession.sh"

probe=$LP_BUILD_DIR/test-bin/window_probe
lp_probe_session 800x600

convert_im=$(lp_im convert)
import_im=$(lp_im import)
fail() { echo "FAIL: $*" >&2; exit 1; }

lp_probe_start ours "$probe"
lp_probe_start other "$probe"
ask() { lp_probe_ask "$@"; }

shot() { "$import_im" -window root "$work/shot.png"; }
pixel() { lp_pixel "$work/shot.png" "$1" "$2"; }
# until_ok NAME CHECK...: retries CHECK on fresh state (the window manager and
# the windows answer a moment after the input), a bounded number of times.
until_ok() {
  local name=$1 i msg; shift
  for i in $(seq 50); do
    if msg=$("$@" 2>&1); then echo "ok: $name"; return 0; fi
    sleep 0.1
  done
  fail "$name: $msg"
}
click() { xdotool mousemove "$1" "$2" click 1; }

# A: our red window; B: the other program's green window over its right part.
read -r _ ax ay aw ah < <(ask ours "form A 100 100 300 200 ff0000 normal")
read -r _ bx by bw bh < <(ask other "form B 300 150 300 200 00ff00 normal")

# Deactivation by another program's window.
events_are() { # NAME WANT_ACT_AT_LEAST WANT_DEACT_AT_LEAST
  local a d
  read -r _ a d < <(ask ours "events $1")
  [ "$a" -ge "$2" ] && [ "$d" -ge "$3" ] || { echo "$1: $a activations, $d deactivations"; return 1; }
}
click $((ax + 20)) $((ay + 20))
until_ok "our window active after a click" events_are A 1 0
read -r _ a0 d0 < <(ask ours "events A")
click $((bx + bw - 20)) $((by + bh - 20))
until_ok "deactivated when the other program's window became active" events_are A "$a0" $((d0 + 1))

# T: our borderless stay-on-top window, partly over B.
read -r _ tx ty tw th < <(ask ours "form T 450 250 200 150 0000ff borderless,stayontop")
[ "$tx $ty $tw $th" = "450 250 200 150" ] || fail "borderless form's client area at $tx $ty $tw $th, not its bounds"
tid=$(xdotool search --all --onlyvisible --pid "$LP_PROBE_PID_ours" --name '^T$' | sed -n 1p)
[ -n "$tid" ] || fail "no window T"
read -r cx cy < <(lp_client_origin "$tid")
[ "$cx $cy" = "450 250" ] || fail "window T drawn at $cx $cy: the window manager framed it"
# Raising B (a click on it) leaves T above B, while B covers our normal A.
click $((bx + 20)) $((by + 100))
overlap_shows() { # X Y WANT
  shot
  local got; got=$(pixel "$1" "$2")
  [ "$got" = "$3" ] || { echo "pixel $1,$2 is $got, want $3"; return 1; }
}
until_ok "the other program's window raised over our normal window" overlap_shows $((bx + 20)) $((ay + 150)) 0,255,0
until_ok "our stay-on-top window above the raised window" overlap_shows $((tx + 20)) $((ty + 20)) 0,0,255

# P: shown by a program still starting up, before its event loop runs.
lp_probe_start starting "$probe"
read -r _ px py pw ph < <(ask starting "blockingform P 120 380 160 100 ffff00 borderless")
until_ok "a window painted by Show before the event loop runs" overlap_shows $((px + pw / 2)) $((py + ph / 2)) 255,255,0
ask starting "continue" >/dev/null
echo "PASS"
