#!/usr/bin/env bash
# `autobridge serve` over real HTTP with curl: every status the bridge sends,
# the headers, keep-alive, idle timeout and many clients at once.
source "$LP_SOURCE_DIR/tests/e2e/fieldhub_bridge.sh"
cd "$FH_TMP"
fh_serve --threads 4 --timeout 2
base=http://127.0.0.1:$FH_PORT

expect_eq "form page" 200 "$(status GET "$base/")"
expect_contains "form action" "$(cat body)" 'action="/fieldhub.routines/DoPost"'
expect_contains "form charset" "$(cat body)" 'accept-charset="windows-1252"'

fh_check_calls "$base"

# The decoder's own characters come back as UTF-8; markup in a value is escaped.
expect_eq "accent" 200 "$(status POST "$base/fieldhub.routines/DoPost" -H "Content-Type: $FORM" \
  --data-binary 'x=%E9%80&y=%3Cb%3E')"
expect_contains "escape maps through Windows-1252" "$(cat body)" $'x: \xc3\xa9\xe2\x82\xac < BR >'
expect_contains "markup escaped" "$(cat body)" 'y: &lt;b&gt; < BR >'

expect_eq "HEAD" 200 "$(curl -sS -I -o /dev/null -w '%{http_code}' "$base/fieldhub.routines/DoGet?a=1")"
expect_eq "unknown path" 404 "$(status GET "$base/nothing")"
expect_eq "unknown class" 404 "$(status GET "$base/fieldhub.nothing/DoGet?a=1")"
expect_eq "unknown method" 404 "$(status POST "$base/fieldhub.routines/Nothing" -H "Content-Type: $FORM" -d a=1)"
expect_eq "traversal" 404 "$(status GET "$base/..%2F..%2Fetc/DoGet" --path-as-is)"
expect_eq "PUT" 405 "$(status PUT "$base/fieldhub.routines/DoPost" -H "Content-Type: $FORM" -d a=1)"
grep -qi '^allow: GET, HEAD, POST' head || fail "Allow: $(cat head)"
expect_eq "text body" 415 "$(status POST "$base/fieldhub.routines/DoPost" -H 'Content-Type: text/plain' -d a=1)"
expect_eq "multipart" 415 "$(status POST "$base/fieldhub.routines/DoPost" -F a=1)"
head -c $((1024 * 1024 + 1)) /dev/zero | tr '\0' a >big
expect_eq "body over 1 MiB" 413 "$(status POST "$base/fieldhub.routines/DoPost" -H "Content-Type: $FORM" --data-binary @big)"
expect_eq "chunked body over 1 MiB" 413 "$(status POST "$base/fieldhub.routines/DoPost" -H "Content-Type: $FORM" \
  -H 'Transfer-Encoding: chunked' --data-binary @big)"
head -c $((1024 * 1024)) big >limit
expect_eq "body of 1 MiB reaches the call" 500 "$(status POST "$base/fieldhub.routines/DoPost" -H "Content-Type: $FORM" --data-binary @limit)"
printf 'a=\xff' >bad
expect_eq "not UTF-8" 400 "$(status POST "$base/fieldhub.routines/DoPost" -H "Content-Type: $FORM" --data-binary @bad)"

# A failed call: 500 with a short plain-text reason.
head -c 32767 /dev/zero | tr '\0' x >long
expect_eq "overflow" 500 "$(status POST "$base/fieldhub.routines/DoPost" -H "Content-Type: $FORM" --data-binary @long)"
grep -qi '^content-type: text/plain; charset=utf-8' head || fail "500 content type: $(cat head)"
expect_contains "500 reason" "$(cat body)" "The call failed"
[ "$(wc -l <body)" -eq 1 ] || fail "500 body is not one line: $(cat body)"

# Keep-alive: two requests, one connection.
curl -sS -o /dev/null -o /dev/null -w '%{num_connects}\n' "$base/fieldhub.routines/DoGet?a=1" \
  "$base/fieldhub.routines/DoGet?b=2" >connects
expect_eq "connections for two requests" $'1\n0' "$(cat connects)"

# An idle connection is closed after the timeout (2 s here) instead of holding a slot.
start=$SECONDS
exec 3<>"/dev/tcp/127.0.0.1/$FH_PORT"
timeout 10 cat <&3 >/dev/null || fail "idle connection was not closed"
exec 3<&-
[ $((SECONDS - start)) -le 6 ] || fail "idle connection closed only after $((SECONDS - start)) s"

# Many clients at once: each gets the page of its own request.
fh_check_parallel "$base"

fh_stop "$FH_PID" "$FH_LOG"

# --expose: only the listed classes answer; the others are as if not registered.
fh_serve --expose fieldhub.elsewhere
expect_eq "class not exposed" 404 "$(status GET "http://127.0.0.1:$FH_PORT/fieldhub.routines/DoGet?a=1")"
fh_stop "$FH_PID" "$FH_LOG"
fh_serve --expose fieldhub.routines --expose fieldhub.elsewhere
expect_eq "class exposed" 200 "$(status GET "http://127.0.0.1:$FH_PORT/fieldhub.routines/DoGet?a=1")"
fh_stop "$FH_PID" "$FH_LOG"
echo PASS
