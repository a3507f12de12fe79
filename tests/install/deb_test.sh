#!/usr/bin/env bash
# The Debian packages as a user of this machine meets them: scripts/package
# builds them, apt-get installs them all, their programs run from /usr (the
# desktop programs in a real X window, autobridge with the installed
# library, a program built against the -dev package), then apt-get purge
# removes every file they brought.
#
# Installs into this machine, so it needs root and takes a machine-wide lock
# (other checkouts may run the same test). Packages of these names that were
# installed before the test are left alone: the test refuses to run. What it
# installs it lists in a state file first, so that packages left behind by a
# run that was killed before its clean-up are purged by the next run.
set -euo pipefail
source "$LP_SOURCE_DIR/scripts/xsession.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing packages needs root"
  exit 77
fi
exec 9>/var/lock/legacyport-deb-test.lock
flock -w 1100 9 || fail "another package test holds /var/lock/legacyport-deb-test.lock"

# is_installed PACKAGE: dpkg holds PACKAGE as installed (a purged package it
# still knows reads "not-installed").
is_installed() {
  [ "$(dpkg-query -W -f '${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
}
purge() {
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=600 "$@" >/dev/null
}
state=/var/lib/legacyport-deb-test/installed
if [ -s "$state" ]; then
  mapfile -t leftover <"$state"
  echo "purging what an interrupted earlier run installed: ${leftover[*]}" >&2
  left=()
  for package in "${leftover[@]}"; do is_installed "$package" && left+=("$package"); done
  [ ${#left[@]} -eq 0 ] || purge "${left[@]}" || fail "could not purge ${left[*]}"
fi
rm -f "$state"

work=$(mktemp -d)
chmod 755 "$work"
packages=()
installed=false
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  lp_stop_x
  if $installed; then
    purge "${packages[@]}" 2>/dev/null && rm -f "$state"
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$LP_BUILD_DIR/CMakeCache.txt")
"$LP_SOURCE_DIR/scripts/package" "$work/debs" >/dev/null || fail "scripts/package failed"
for deb in "$work"/debs/*.deb; do
  packages+=("$(dpkg-deb -f "$deb" Package)")
done
for expected in "liblegacyport$version" liblegacyport-dev bookreviews calendardemo fieldhub; do
  [[ " ${packages[*]} " == *" $expected "* ]] || fail "no $expected package among ${packages[*]}"
done
for package in "${packages[@]}"; do
  if is_installed "$package"; then
    fail "$package is installed already; remove it first (apt-get purge $package)"
  fi
done

mkdir -p "$(dirname "$state")"
printf '%s\n' "${packages[@]}" >"$state"
installed=true
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  -o DPkg::Lock::Timeout=600 "$work"/debs/*.deb >/dev/null || fail "apt-get install failed"
for package in "${packages[@]}"; do
  dpkg -L "$package" >>"$work/files"
done

for built in $(find "$LP_BUILD_DIR/bin" -maxdepth 1 -type f -executable -printf '%f\n'); do
  grep -qx "/usr/bin/$built" "$work/files" || fail "no package brings $built"
done

mkdir "$work/elsewhere"
cd "$work/elsewhere"
clean() { env -i PATH=/usr/bin:/bin HOME="$work/elsewhere" "$@"; }
for program in $(grep -E '^/usr/bin/' "$work/files" | xargs -n1 basename); do
  out=$(clean "$program" --version) || fail "$program --version failed"
  [ "$out" = "$program $version" ] || fail "$program --version said '$out'"
done
ldconfig -p | grep -qF "liblp_core.so.$version " ||
  fail "the dynamic linker does not know liblp_core.so.$version"
# Each package says its licence where Debian looks for it.
for package in "${packages[@]}"; do
  grep -qx "License: MIT" "/usr/share/doc/$package/copyright" 2>/dev/null ||
    fail "$package has no copyright file saying MIT"
done
systemd-analyze verify /usr/lib/systemd/system/autobridge.service || fail "the unit does not verify"

# autobridge with the packaged library, registered as a user would.
library=$(grep '/libfieldhub.so$' "$work/files")
export AUTOMATION_REGISTRY=$work/registry
clean AUTOMATION_REGISTRY="$AUTOMATION_REGISTRY" autobridge register "$library" ||
  fail "autobridge register $library failed"
response=$(clean AUTOMATION_REGISTRY="$AUTOMATION_REGISTRY" autobridge call fieldhub.routines \
  DoPost --request 'name=Ann+Example') || fail "autobridge call failed"
grep -q "Ann Example" <<<"$response" || fail "the page lacks the field's value: $response"

# The X server and window manager outlive a killed test: they must not hold
# the lock, or the next run waits for them.
lp_start_x 1024x768 9>&-
calendardemo 9>&- &
pids+=($!)
lp_wait_window "${pids[-1]}" 60 >/dev/null || fail "calendardemo showed no window"
kill "${pids[-1]}"

# bookreviews from /usr, as a user: its table lives in the user's data directory.
userhome=$work/home
datadir=$userhome/.local/share/bookreviews
mkdir -p "$userhome/run" "$datadir"
chmod 700 "$userhome/run"
chown -R nobody "$userhome"
as_user() {
  exec setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env \
    env PATH=/usr/bin:/bin HOME="$userhome" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$userhome/run" "$@"
}
(as_user tomeview sample "$datadir" >/dev/null) || fail "tomeview sample failed"
(as_user bookreviews) 9>&- &
pids+=($!)
lp_wait_window "${pids[-1]}" 60 >/dev/null || fail "bookreviews showed no window"
for i in $(seq 150); do
  (as_user tomeview export "$datadir" >/dev/null 2>&1) || break
  [ "$i" -lt 150 ] || fail "bookreviews did not open the table in $datadir"
  sleep 0.2
done
kill "${pids[-1]}"

# A program built against the -dev package, found in /usr without hints.
cmake -S "$LP_SOURCE_DIR/tests/install/consumer" -B "$work/consumer" -G Ninja \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null || fail "the consumer does not configure"
cmake --build "$work/consumer" >/dev/null || fail "the consumer does not build"
"$work/consumer/calendarviewer" "$work/calendar.png" || fail "the consumer did not run"
"$(lp_im convert)" "$work/calendar.png" -format %c histogram:info:- | grep -qi "#FF0000" ||
  fail "the consumer's calendar shows no red day"

# Purged, nothing of them is left.
installed=false
purge "${packages[@]}" || fail "apt-get purge failed"
rm -f "$state"
for package in "${packages[@]}"; do
  if is_installed "$package"; then fail "$package is still installed"; fi
done
while read -r path; do
  [ -d "$path" ] && continue
  [ ! -e "$path" ] || fail "$path is left after the purge"
done <"$work/files"
[ ! -e "$(dirname "$library")" ] || fail "the automation library directory is left"
if ldconfig -p | grep -q 'liblp_'; then fail "the dynamic linker still lists liblp_ libraries"; fi
echo "installed, ran and purged: ${packages[*]}"
