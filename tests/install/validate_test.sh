#!/usr/bin/env bash
# The desktop entries, AppStream metainfo and systemd unit, as installed,
# pass their validators; every desktop program the build makes is installed
# with all of them, and with its icon as SVG and in every PNG size.
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$LP_BUILD_DIR" --prefix "$prefix" >/dev/null

share=$prefix/share
checked=0
for program in bookreviews calendardemo toolbardemo; do
  [ -x "$LP_BUILD_DIR/bin/$program" ] || continue
  [ -x "$prefix/bin/$program" ] || fail "$program is built but not installed"
  id=org.example.$program
  desktop=$share/applications/$id.desktop
  metainfo=$share/metainfo/$id.metainfo.xml
  [ -f "$desktop" ] || fail "$program has no desktop entry"
  [ -f "$metainfo" ] || fail "$program has no metainfo"
  desktop-file-validate "$desktop" || fail "$desktop does not validate"
  appstreamcli validate --no-net --pedantic "$metainfo" || fail "$metainfo does not validate"
  grep -qx "Exec=$program" "$desktop" || fail "$desktop does not start $program"
  grep -qx "Icon=$id" "$desktop" || fail "$desktop names another icon"
  [ -f "$share/icons/hicolor/scalable/apps/$id.svg" ] || fail "$program has no SVG icon"
  for size in 16 24 32 48 64 128 256; do
    png=$share/icons/hicolor/${size}x$size/apps/$id.png
    [ -f "$png" ] || fail "$program has no ${size}px icon"
    file -b "$png" | grep -q "PNG image data, $size x $size" || fail "$png is not ${size}x$size"
  done
  checked=$((checked + 1))
done
[ "$checked" -ge 2 ] || fail "only $checked desktop programs installed"

unit=$prefix/lib/systemd/system/autobridge.service
[ -f "$unit" ] || fail "no systemd unit installed"
# verify also checks that the programs the unit starts exist in this prefix.
systemd-analyze verify "$unit" || fail "$unit does not verify"
for setting in DynamicUser=yes NoNewPrivileges=yes PrivateTmp=yes \
  "ExecStart=$prefix/bin/autobridge serve --listen 127.0.0.1:8080"; do
  grep -qxF "$setting" "$unit" || fail "$unit lacks $setting"
done
echo "validated $checked desktop programs and the unit"
