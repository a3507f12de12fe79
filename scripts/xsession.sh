# Sourced by scripts/run and the end-to-end tests: a private X display with a
# window manager, and ImageMagick's own tools (some machines put a wrapper named
# `convert` first on PATH).

# lp_im TOOL: path of ImageMagick's TOOL (convert, import, compare).
lp_im() {
  local t
  for t in "/usr/bin/$1-im6.q16" "/usr/bin/$1-im7.q16" "/usr/bin/$1"; do
    [ -x "$t" ] && { echo "$t"; return; }
  done
  echo "$1"
}

# lp_start_x [WIDTHxHEIGHT]: starts Xvfb on a free display and openbox on it,
# exports DISPLAY, and stops both when the calling shell exits.
lp_start_x() {
  local size=${1:-1280x1024} fifo
  fifo=$(mktemp -u); mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  LP_XVFB_PID=$!
  local num; read -r num <"$fifo"; rm -f "$fifo"
  export DISPLAY=":$num"
  trap 'lp_stop_x' EXIT
  # The window manager is ready once it owns the screen's selection. Tests
  # activate windows through it, so one that did not come up (it died once
  # under load) is started again, and a session without one stops here.
  local attempt i
  for attempt in 1 2; do
    openbox --sm-disable >/dev/null 2>&1 &
    LP_WM_PID=$!
    for i in $(seq 200); do
      if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        kill -0 "$LP_WM_PID" 2>/dev/null && break 2
      fi
      kill -0 "$LP_WM_PID" 2>/dev/null || break
      sleep 0.05
    done
    kill "$LP_WM_PID" 2>/dev/null || true
    wait "$LP_WM_PID" 2>/dev/null || true
    LP_WM_PID=
  done
  if [ -z "${LP_WM_PID:-}" ]; then
    echo "FAIL: the window manager did not start on $DISPLAY" >&2
    exit 1
  fi
  unset QT_QPA_PLATFORM
  # Qt wants a private runtime directory; a fresh one keeps runs apart.
  export XDG_RUNTIME_DIR=$(mktemp -d); chmod 700 "$XDG_RUNTIME_DIR"
}

lp_stop_x() {
  # Only the session's own two processes are waited for: a test's client that
  # still hangs on a server must not keep the session from ending.
  local pid
  for pid in ${LP_WM_PID:-} ${LP_XVFB_PID:-}; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}

# lp_wait_for PID TIMEOUT_S TEST: prints the id of PID's first visible window
# for which the command `TEST ID` succeeds. xdotool may list a window that
# vanished while it looked (a splash closing), so each hit is checked once more
# while it still exists. Fails when PID ends or the time runs out.
lp_wait_for() {
  local pid=$1 timeout=$2 test=$3 id i
  for i in $(seq $((timeout * 10))); do
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable' || continue
      "$test" "$id" || continue
      echo "$id"
      return 0
    done
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# lp_wait_popup PID [TIMEOUT_S]: prints the id of PID's visible popup menu (a
# window the window manager does not frame: override-redirect), so that a key
# meant for the menu is sent only once the menu is there to take it.
lp_wait_popup() {
  lp_is_popup() { xwininfo -id "$1" 2>/dev/null | grep -q 'Override Redirect State: yes'; }
  lp_wait_for "$1" "${2:-15}" lp_is_popup
}

# lp_wait_window PID [TIMEOUT_S]: prints the id of PID's first visible window.
lp_wait_window() {
  lp_wait_for "$1" "${2:-30}" true
}

# lp_wait_named PID NAME [TIMEOUT_S]: prints the id of PID's first visible
# window whose title contains NAME (a program may show a splash window first).
lp_wait_named() {
  local name=$2
  lp_title_has_name() { xdotool getwindowname "$1" 2>/dev/null | grep -qF -- "$name"; }
  lp_wait_for "$1" "${3:-30}" lp_title_has_name
}

# lp_client_origin WINDOW: "X Y" of the window's client area on the screen
# (xdotool's geometry counts the frame twice under openbox; xwininfo does not).
lp_client_origin() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} END{print x, y}'
}

# lp_pixel PNG X Y: the pixel's colour as "R,G,B" (0..255).
lp_pixel() {
  "$(lp_im convert)" "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# Probe programs (small test programs that answer one command a line through
# a pair of pipes). lp_probe_start NAME PROGRAM: starts PROGRAM with its pipes
# in a private directory, remembered under NAME.
lp_probe_start() {
  [ -n "${LP_PROBE_DIR:-}" ] || LP_PROBE_DIR=$(mktemp -d)
  mkfifo "$LP_PROBE_DIR/$1.in" "$LP_PROBE_DIR/$1.out"
  "$2" <"$LP_PROBE_DIR/$1.in" >"$LP_PROBE_DIR/$1.out" &
  eval "LP_PROBE_PID_$1=\$!"
  eval "exec {LP_PROBE_IN_$1}>\"\$LP_PROBE_DIR/$1.in\" {LP_PROBE_OUT_$1}<\"\$LP_PROBE_DIR/$1.out\""
  LP_PROBES+=("$1")
}

# lp_probe_ask NAME COMMAND: sends COMMAND and prints the answer; an answer
# that does not start with "ok", or none within 30 s, is reported on standard
# error and ends the (sub)shell with status 1.
lp_probe_ask() {
  local in=LP_PROBE_IN_$1 out=LP_PROBE_OUT_$1 answer
  echo "$2" >&"${!in}"
  read -r -t 30 answer <&"${!out}" || { echo "FAIL: $1: no answer to '$2'" >&2; exit 1; }
  [[ $answer == ok* ]] || { echo "FAIL: $1: '$2' answered '$answer'" >&2; exit 1; }
  echo "$answer"
}

# lp_probe_stop_all: asks every probe to quit and waits for it, then removes
# the pipes. Call it before lp_stop_x: the probes leave before their X server.
lp_probe_stop_all() {
  local p in pid
  for p in "${LP_PROBES[@]}"; do
    in=LP_PROBE_IN_$p pid=LP_PROBE_PID_$p
    { echo quit >&"${!in}"; } 2>/dev/null || true
    wait "${!pid}" 2>/dev/null || true
  done
  LP_PROBES=()
  [ -n "${LP_PROBE_DIR:-}" ] && rm -rf "$LP_PROBE_DIR"
  return 0
}
LP_PROBES=()

# lp_probe_session SIZE: an X session of SIZE for probe tests, and WORK, a
# temporary folder; on exit every probe, the session and WORK go.
lp_probe_session() {
  work=$(mktemp -d)
  lp_start_x "$1"
  trap 'lp_probe_stop_all; lp_stop_x; rm -rf "$work"' EXIT
}
