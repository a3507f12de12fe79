#!/usr/bin/env bash
# Each program's main window as a screen reader reads it: the program runs in
# a real X window on a private D-Bus session with its own AT-SPI bus, and
# tools/atspi_check.py asserts roles, names, states and relations of its tree.
set -euo pipefail
source "$LP_SOURCE_DIR/scripts/xsession.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }

if [ -z "${LP_ATSPI_SESSION:-}" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  lp_start_x 1024x768
  trap 'lp_stop_x; rm -rf "$work"' EXIT
  export LP_ATSPI_SESSION=1 LP_ATSPI_WORK=$work
  # A private session bus: nothing of another test's (or the desktop's) bus.
  status=0
  dbus-run-session -- bash "$0" "$@" || status=$?
  exit $status
fi

work=$LP_ATSPI_WORK
/usr/libexec/at-spi-bus-launcher --launch-immediately &
bus_pid=$!
pid=
trap 'kill "$pid" 2>/dev/null || true; kill "$bus_pid" 2>/dev/null || true' EXIT
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
for i in $(seq 100); do
  dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>&1 && break
  sleep 0.1
done

mkdir -p "$work/bin"
cp "$LP_BUILD_DIR/bin/bookreviews" "$work/bin/"
ln -sfn "$LP_BUILD_DIR/lib" "$work/lib"
"$LP_BUILD_DIR/bin/tomeview" sample "$work/bin" >/dev/null

status=0
# bookreviews twice: browsing, and in editor mode (started with its code).
for run in bookreviews bookreviews:editor calendardemo toolbardemo; do
  program=${run%%:*}
  args=()
  if [ "$program" = bookreviews ]; then bin=$work/bin/bookreviews; else bin=$LP_BUILD_DIR/bin/$program; fi
  [ "$run" = bookreviews:editor ] && args=(Ed.Kai)
  "$bin" "${args[@]}" &
  pid=$!
  lp_wait_window "$pid" 60 >/dev/null || fail "$program showed no window"
  # calendardemo is also driven by keys alone (the calendar has the focus).
  extra=
  [ "$program" = calendardemo ] && extra=--keys
  [ "$run" = bookreviews:editor ] && extra=--editor
  if ! /usr/bin/python3 "$LP_SOURCE_DIR/tests/e2e/tools/atspi_check.py" "$program" $extra; then
    echo "FAIL: $run's accessibility tree" >&2
    status=1
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
done
exit $status
