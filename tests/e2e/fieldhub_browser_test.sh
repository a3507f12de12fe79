#!/usr/bin/env bash
# A real headless chromium, driven by chromedriver over its HTTP API, opens the
# test form that `autobridge serve` shows at "/", types fields (accents
# included), submits it and reads the page fieldhub answered.
source "$LP_SOURCE_DIR/tests/e2e/fieldhub_bridge.sh"
cd "$FH_TMP"
fh_serve --threads 2
base=http://127.0.0.1:$FH_PORT

start_driver() {
  chromedriver --port="$1" --allowed-ips=127.0.0.1 >chromedriver.log 2>&1 &
}
driver_ready() {
  curl -sf "http://127.0.0.1:$1/status" 2>/dev/null | grep -q '"ready":true'
}
fh_launch chromedriver start_driver driver_ready chromedriver.log
driver=http://127.0.0.1:$FH_LAUNCH_PORT

# wd METHOD PATH [JSON]: one WebDriver command; prints the JSON answer.
wd() {
  curl -sS -X "$1" -H 'Content-Type: application/json' ${3:+--data-binary "$3"} "$driver$2"
}
json_field() { grep -o "\"$1\":\"[^\"]*\"" | head -n 1 | cut -d'"' -f4; }
element() {
  wd POST "/session/$session/element" "{\"using\":\"css selector\",\"value\":\"$1\"}" |
    json_field element-6066-11e4-a52e-4f735466cecf
}

profile=$FH_TMP/profile
args='"--headless","--no-sandbox","--disable-gpu","--disable-quic","--no-first-run",'
args+='"--disable-background-networking","--disable-component-update","--disable-sync",'
args+="\"--user-data-dir=$profile\""
answer=$(wd POST /session "{\"capabilities\":{\"alwaysMatch\":{\"browserName\":\"chrome\",
  \"goog:chromeOptions\":{\"binary\":\"/usr/bin/chromium\",\"args\":[$args]}}}}")
session=$(json_field sessionId <<<"$answer")
[ -n "$session" ] || fail "no browser session: $answer"
end_session() { wd DELETE "/session/$session" >/dev/null 2>&1 || true; fh_cleanup; }
trap end_session EXIT

wd POST "/session/$session/url" "{\"url\":\"$base/\"}" >/dev/null
name=$(element '#name')
[ -n "$name" ] || fail "the form has no name field: $(wd GET "/session/$session/source")"
wd POST "/session/$session/element/$name/value" '{"text":"Zoë Smith"}' >/dev/null
wd POST "/session/$session/element/$(element '#city')/value" '{"text":"Köln & <Bonn>"}' >/dev/null
wd POST "/session/$session/element/$(element '#send')/click" '{}' >/dev/null

for i in $(seq 100); do
  url=$(wd GET "/session/$session/url" | json_field value)
  [ "$url" = "$base/fieldhub.routines/DoPost" ] && break
  sleep 0.1
done
expect_eq "page after submit" "$base/fieldhub.routines/DoPost" "$url"
# The browser sent ë and ö as single Windows-1252 bytes; the decoder mapped
# them back; the bridge sent UTF-8. "&" and "<" were escaped by fieldhub and
# come back as text, not markup. (Asked in the page itself: JSON answers may
# escape "<".)
shows() {
  wd POST "/session/$session/execute/sync" \
    "{\"script\":\"return document.body.innerText.includes(arguments[0])\",\"args\":[\"$1\"]}" |
    grep -q '"value":true' || fail "the page does not show [$1]: $(wd GET "/session/$session/source")"
}
shows "name: Zoë Smith < BR >"
shows "city: Köln & <Bonn> < BR >"
shows "comment: < BR >"
shows "Processed By"
[ -z "$(element 'Bonn')" ] || fail "a value became markup"
echo PASS
