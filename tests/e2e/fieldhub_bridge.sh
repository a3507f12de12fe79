# Sourced by the fieldhub_*_test.sh scripts: a private automation registry with
# libfieldhub.so registered in it, autobridge started on a free port, and a
# trap that stops every process the test started (by pid) and removes its files.
set -euo pipefail

: "${LP_BUILD_DIR:?run through ctest (LP_BUILD_DIR)}"
: "${LP_SOURCE_DIR:?run through ctest (LP_SOURCE_DIR)}"
BRIDGE=$LP_BUILD_DIR/bin/autobridge
LIBRARY=$LP_BUILD_DIR/lib/libfieldhub.so
FH_TMP=$(mktemp -d)
FH_PIDS=()
export AUTOMATION_REGISTRY=$FH_TMP/registry

fh_cleanup() {
  local pid
  for pid in "${FH_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${FH_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$FH_TMP"
}
trap fh_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# expect_eq WHAT EXPECTED ACTUAL
expect_eq() {
  [ "$2" = "$3" ] || fail "$1: expected [$2], got [$3]"
}

# expect_contains WHAT TEXT NEEDLE
expect_contains() {
  case "$2" in *"$3"*) ;; *) fail "$1: [$3] not in [$2]" ;; esac
}

"$BRIDGE" register "$LIBRARY" || fail "autobridge register"

# fh_free_port: a TCP port on loopback that nothing listens on right now.
fh_free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 40000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
}

# fh_serve [ARGS...]: starts `autobridge serve --listen 127.0.0.1:0 ARGS` and
# sets FH_PORT (the port the system chose), FH_PID and FH_LOG (its stderr).
fh_serve() {
  local i
  FH_LOG=$FH_TMP/serve.$RANDOM.log
  "$BRIDGE" serve --listen 127.0.0.1:0 "$@" 2>"$FH_LOG" &
  FH_PID=$!
  FH_PIDS+=("$FH_PID")
  for i in $(seq 200); do
    FH_PORT=$(sed -n 's|^autobridge: serving http://127.0.0.1:\([0-9]*\)/$|\1|p' "$FH_LOG")
    [ -n "$FH_PORT" ] && return 0
    kill -0 "$FH_PID" 2>/dev/null || break
    sleep 0.05
  done
  cat "$FH_LOG" >&2
  fail "autobridge serve did not start"
}

# fh_stop PID LOG: stops a server with SIGTERM and requires a clean exit
# (status 0: under the sanitizers that also means no leak and no error).
fh_stop() {
  local rc=0
  kill -TERM "$1"
  wait "$1" || rc=$?
  [ "$rc" -eq 0 ] || { cat "$2" >&2; fail "server $1 exited with status $rc"; }
}

# The page fieldhub answers for the fields given as "name: value" arguments.
fh_page() {
  local crlf=$'\r\n' page field
  page="<HTML>${crlf}<HEADER>${crlf}<TITLE>Form Field Parser</TITLE>${crlf}</HEADER>${crlf}"
  page+="<BODY BACKGROUND=\"yellow5.gif\">${crlf}<IMG SRC=\"/images/logo.jpg\">${crlf}"
  page+="<H1>Processed By </H1>${crlf}<P>${crlf}"
  for field in "$@"; do page+="${field} < BR > ${crlf}"; done
  printf '%s' "${page}</BODY>${crlf}</HTML>"
}
