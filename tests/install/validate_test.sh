#!/usr/bin/env bash
# The desktop entries, AppStream metainfo and systemd units, as installed,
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

# The FastCGI service that its socket starts: both verify, the service takes
# the passed socket, and its hardening keeps systemd's exposure rating low
# (0.9 of 10 today; 2.0 at most).
socket=$prefix/lib/systemd/system/autobridge-fastcgi.socket
service=$prefix/lib/systemd/system/autobridge-fastcgi.service
[ -f "$socket" ] && [ -f "$service" ] || fail "no FastCGI socket and service installed"
systemd-analyze verify "$socket" "$service" || fail "the FastCGI units do not verify"
grep -qxF "ListenStream=/run/autobridge/fastcgi.sock" "$socket" || fail "$socket listens elsewhere"
for setting in DynamicUser=yes NoNewPrivileges=yes ProtectSystem=strict LimitNOFILE=2048 \
  "ExecStart=$prefix/bin/autobridge serve --fastcgi activated"; do
  grep -qxF "$setting" "$service" || fail "$service lacks $setting"
done
systemd-analyze security --offline=yes --threshold=20 "$service" >/dev/null ||
  fail "$service is exposed: $(systemd-analyze security --offline=yes "$service" | tail -1)"
echo "validated $checked desktop programs and the units"
