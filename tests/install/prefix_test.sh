#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the prefix elsewhere (the
# run paths are relative), and uses it from a directory outside the source
# and build trees as a user would:
#   - every installed program answers --version and --help, without a display;
#   - the programs and libraries find their libraries inside the prefix;
#   - calendardemo starts in a real X window; bookreviews too, with its table
#     beside it (a writable prefix) and, for a user who may not write there,
#     in that user's data directory;
#   - autobridge registers the installed libfieldhub.so and calls it;
#   - the installed headers compile by themselves as <lp/NAME.h>, also beside
#     Xlib's in either order; the libraries' soname and the CMake package
#     name this exact release;
#   - a Qt program outside the tree builds against the installed CMake package
#     alone, with Xlib's headers before and after the layer's, shows a
#     TColorCalendar and sees the screen as wide as the X server says.
set -euo pipefail
source "$LP_SOURCE_DIR/scripts/xsession.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  lp_stop_x
  rm -rf "$work"
}
trap cleanup EXIT

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$LP_BUILD_DIR/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in the build's cache"

cmake --install "$LP_BUILD_DIR" --prefix "$work/first" >/dev/null
mv "$work/first" "$work/prefix"
prefix=$work/prefix
mkdir "$work/elsewhere"
cd "$work/elsewhere"

# Every program of the build is installed.
programs=()
for built in $(find "$LP_BUILD_DIR/bin" -maxdepth 1 -type f -executable -printf '%f\n' | sort); do
  [ -x "$prefix/bin/$built" ] || fail "$built is built but not installed"
  programs+=("$built")
done
[ ${#programs[@]} -ge 4 ] || fail "only ${#programs[@]} programs built: ${programs[*]}"

# Libraries come from the prefix, never from the build tree.
for elf in "$prefix"/bin/* $(find "$prefix" -name '*.so*' -type f); do
  if readelf -d "$elf" | grep -E 'R(UN)?PATH' | grep -v '\[\$ORIGIN' >/dev/null; then
    fail "$elf has a run path outside \$ORIGIN: $(readelf -d "$elf" | grep -E 'R(UN)?PATH')"
  fi
  if ldd "$elf" | grep -E 'liblp_|not found' | grep -v "=> $prefix/" >/dev/null; then
    fail "$elf does not find its libraries in the prefix: $(ldd "$elf" | grep -E 'liblp_|not found')"
  fi
done

# --version and --help: exit 0, the expected first line, no display needed
# (a desktop program that tried one would fail here).
for program in "${programs[@]}"; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/$program" --version) ||
    fail "$program --version failed"
  [ "$out" = "$program $version" ] || fail "$program --version said '$out'"
  help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/$program" --help) ||
    fail "$program --help failed"
  grep -q -- "--version" <<<"$help" || fail "$program --help does not list --version: $help"
done

# Where bookreviews keeps its table: beside the program when the user may
# write there, else the user's data directory. The user who may not write
# there is nobody when the tests run as root (root may write anywhere), and
# the same user on a write-protected copy of bin/ otherwise.
grep -qF "$prefix/bin/tomeview.db, beside the program" <<<"$("$prefix/bin/bookreviews" --help)" ||
  fail "bookreviews --help does not name the table beside it"
userhome=$work/home
mkdir -p "$userhome/run"
chmod 700 "$userhome/run"
if [ "$(id -u)" -eq 0 ]; then
  chown -R nobody "$userhome"
  as_user() {
    # exec: started in the background, $! is the program's own pid.
    exec setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env \
      env HOME="$userhome" DISPLAY="${DISPLAY:-}" XDG_RUNTIME_DIR="$userhome/run" "$@"
  }
else
  cp -a "$prefix" "$work/readonly"
  chmod a-w "$work/readonly/bin"
  as_user() {
    exec env -u XDG_DATA_HOME HOME="$userhome" XDG_RUNTIME_DIR="$userhome/run" "$@"
  }
fi
userprefix=$prefix
[ "$(id -u)" -eq 0 ] || userprefix=$work/readonly
datadir=$userhome/.local/share/bookreviews
grep -qF "$datadir/tomeview.db, in your data directory" \
  <<<"$( (as_user "$userprefix/bin/bookreviews" --help))" ||
  fail "bookreviews --help does not name the data directory to a user who may not write bin/"

lp_start_x 1024x768

# calendardemo shows its window; an argument it does not take is refused.
"$prefix/bin/calendardemo" &
pids+=($!)
lp_wait_window "${pids[-1]}" 60 >/dev/null || fail "calendardemo showed no window"
kill "${pids[-1]}"
set +e
"$prefix/bin/calendardemo" surplus 2>/dev/null
status=$?
set -e
[ $status -eq 2 ] || fail "calendardemo took an argument (exit $status)"

# expect_table_held DIR [as_user]: while bookreviews runs, the table tool is
# refused the table in DIR, so the program holds that very table.
expect_table_held() {
  local dir=$1 i
  shift
  for i in $(seq 150); do
    if ! ("$@" "$prefix/bin/tomeview" export "$dir" >/dev/null 2>&1); then return 0; fi
    sleep 0.2
  done
  fail "bookreviews did not open the table in $dir"
}

"$prefix/bin/tomeview" sample "$prefix/bin" >/dev/null
"$prefix/bin/tomeview" export "$prefix/bin" >/dev/null || fail "the sample table is unreadable"
"$prefix/bin/bookreviews" &
pids+=($!)
lp_wait_window "${pids[-1]}" 60 >/dev/null || fail "bookreviews showed no window"
expect_table_held "$prefix/bin"
kill "${pids[-1]}"
wait "${pids[-1]}" 2>/dev/null || true
rm "$prefix/bin/tomeview.db"

(as_user mkdir -p "$datadir")
(as_user "$prefix/bin/tomeview" sample "$datadir" >/dev/null)
(as_user "$prefix/bin/tomeview" export "$datadir" >/dev/null) || fail "the user's table is unreadable"
(as_user "$userprefix/bin/bookreviews") &
pids+=($!)
lp_wait_window "${pids[-1]}" 60 >/dev/null || fail "bookreviews showed the user no window"
expect_table_held "$datadir" as_user
kill "${pids[-1]}"
[ ! -e "$userprefix/bin/tomeview.db" ] || fail "bookreviews made a table beside the program"

# autobridge with the installed automation library.
library=$(find "$prefix" -name libfieldhub.so)
[ -n "$library" ] || fail "libfieldhub.so is not installed"
export AUTOMATION_REGISTRY=$work/registry
env -u DISPLAY "$prefix/bin/autobridge" register "$library" || fail "autobridge register failed"
response=$(env -u DISPLAY "$prefix/bin/autobridge" call fieldhub.routines DoPost \
  --request 'name=Ann+Example&age=42') || fail "autobridge call failed"
grep -q "^Content-Type: text/html" <<<"$response" || fail "no header block: $response"
grep -q "Ann Example" <<<"$response" || fail "the page lacks the field's value: $response"

# The installed headers, included as <lp/NAME.h>, compile together with
# nothing but each other and Qt (none leans on a header that stayed behind in
# the source tree), with Xlib's headers before them and after them, and give a
# program that asks for warnings none. None of them makes a program's names
# global behind its back.
includes=$prefix/include
[ -f "$includes/lp/Form.h" ] || fail "no lp/Form.h under $includes"
for header in "$includes"/lp/*.h; do echo "#include <lp/$(basename "$header")>"; done >"$work/headers"
xlib=$'#include <X11/Xlib.h>\n#include <X11/Xutil.h>'
for order in alone xlib-first xlib-after; do
  case $order in
  alone) cat "$work/headers" ;;
  xlib-first) echo "$xlib" && cat "$work/headers" ;;
  xlib-after) cat "$work/headers" && echo "$xlib" ;;
  esac >"$work/$order.cpp"
  c++ -std=c++20 -fsyntax-only -fPIC -Wall -Wextra -Wpedantic -Werror -I"$includes" \
    $(pkg-config --cflags Qt6Widgets) \
    "$work/$order.cpp" 2>"$work/$order.log" ||
    fail "the installed headers do not compile ($order): $(cat "$work/$order.log")"
done
if grep -l "using namespace" "$includes"/lp/*.h; then
  fail "installed headers with a using-directive"
fi

# Each release is its own binary interface: the soname carries the whole
# version, and the CMake package accepts no other version.
soname=$(readelf -d "$(find "$prefix" -name 'liblp_core.so.*' -type f)" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
[ "$soname" = "liblp_core.so.$version" ] || fail "liblp_core's soname is '$soname'"
if cmake -S "$LP_SOURCE_DIR/tests/install/consumer" -B "$work/other-release" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
  -DLEGACYPORT_VERSION=0.9 >/dev/null 2>&1; then
  fail "the package accepted a program written for release 0.9"
fi

# A program outside the tree, built against the installed package alone.
cmake -S "$LP_SOURCE_DIR/tests/install/consumer" -B "$work/consumer" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
  -DLEGACYPORT_VERSION="$version" >/dev/null ||
  fail "the consumer does not configure against the installed package"
cmake --build "$work/consumer" >/dev/null || fail "the consumer does not build"
if grep -rF -- "$LP_SOURCE_DIR/platform" "$work/consumer/build.ninja" >/dev/null; then
  fail "the consumer compiles with headers from the source tree"
fi
"$work/consumer/calendarviewer" "$work/calendar.png" 2>"$work/consumer.log" ||
  fail "the consumer did not show its calendar: $(cat "$work/consumer.log")"
histogram=$("$(lp_im convert)" "$work/calendar.png" -format %c histogram:info:-)
grep -qi "#FFFF00" <<<"$histogram" || fail "no yellow days on the consumer's calendar"
grep -qi "#FF0000" <<<"$histogram" || fail "day 8 is not red on the consumer's calendar"
echo "installed programs work from $prefix"
