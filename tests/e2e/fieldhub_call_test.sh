#!/usr/bin/env bash
# `autobridge call` against the registered libfieldhub.so: the response on
# standard output byte for byte, failures with nothing on standard output.
source "$LP_SOURCE_DIR/tests/e2e/fieldhub_bridge.sh"
cd "$FH_TMP"

# call_ok NAME EXPECTED_FILE ARGS...: exit 0, stdout exactly EXPECTED_FILE.
call_ok() {
  local name=$1 expected=$2; shift 2
  "$BRIDGE" call "$@" >out 2>err || fail "$name: exit $? ($(cat err))"
  cmp -s out "$expected" || fail "$name: stdout differs: $(od -c out | head -20)"
  [ ! -s err ] || fail "$name: unexpected stderr: $(cat err)"
}

# call_fails NAME CODE ARGS...: exit CODE, nothing on stdout, a message on stderr.
call_fails() {
  local name=$1 code=$2 rc=0; shift 2
  "$BRIDGE" call "$@" >out 2>err || rc=$?
  expect_eq "$name: exit code" "$code" "$rc"
  [ ! -s out ] || fail "$name: stdout not empty: $(head -c 200 out)"
  [ -s err ] || fail "$name: no message on stderr"
}

fh_page --response 'name: John Smith' 'age: 42' >john.expected
for method in DoPost DoGet SimpleCall dopost; do
  call_ok "$method" john.expected fieldhub.routines "$method" --request 'name=John+Smith&age=42'
done

# Request from a file, UTF-8 in and out: an escaped Windows-1252 byte, a raw
# euro sign and a character outside the 16-bit plane.
printf 'x=%%e9&y=\xe2\x82\xac\xf0\x9f\x98\x80' >utf8.request
fh_page --response $'x: \xc3\xa9' $'y: \xe2\x82\xac\xf0\x9f\x98\x80' >utf8.expected
call_ok "request file" utf8.expected fieldhub.routines DoPost --request-file utf8.request

# An empty request is one empty pair.
fh_page --response ': ' >empty.expected
call_ok "no request" empty.expected fieldhub.routines DoGet

# SQLStatement answers nothing: the response stays as given, byte for byte.
printf 'keep \xc3\xa9 this' >keep.expected
call_ok "SQLStatement keeps the response" keep.expected fieldhub.routines SQLStatement \
  --request a=1 --response $'keep \xc3\xa9 this'

printf 'a=\xff' >bad.request
call_fails "invalid UTF-8 file" 2 fieldhub.routines DoPost --request-file bad.request
expect_contains "invalid UTF-8 message" "$(cat err)" "not valid UTF-8"
call_fails "invalid UTF-8 text" 2 fieldhub.routines DoPost --request $'caf\xe9'
call_fails "missing request file" 2 fieldhub.routines DoPost --request-file nothing-here
call_fails "request twice" 2 fieldhub.routines DoPost --request a --request-file utf8.request

# The decoder's 16-bit overflow is a failed call: exit 1, the message on stderr.
head -c 32767 /dev/zero | tr '\0' x >long.request
call_fails "overflow" 1 fieldhub.routines DoPost --request-file long.request --response kept
head -c 32766 /dev/zero | tr '\0' x >ok.request
"$BRIDGE" call fieldhub.routines DoPost --request-file ok.request >out || fail "32,766 characters"

call_fails "unknown class" 1 fieldhub.nothing DoPost --request a=1
expect_contains "unknown class message" "$(cat err)" "fieldhub.nothing"
call_fails "unknown method" 1 fieldhub.routines Nothing --request a=1
call_fails "traversal as class" 1 ../../etc DoPost --request a=1

# Version information straight from the library file.
"$BRIDGE" info "$LIBRARY" >info || fail "info"
for line in "ProductName: Pageweaver" "InternalName: fieldhub" "FileVersion: 1.00" \
  "OriginalFilename: libfieldhub.so"; do
  grep -qxF "$line" info || fail "info lacks [$line]: $(cat info)"
done

# Unregistered, the class is gone.
"$BRIDGE" unregister "$LIBRARY" || fail "unregister"
call_fails "after unregister" 1 fieldhub.routines DoPost --request a=1
echo PASS
