#!/usr/bin/env bash
# tomeview import against tomeview sample in the same run: the import of a legacy
# table of 100,000 generated reviews with their review texts in the blob file,
# beside `tomeview sample --count 100000` (the baseline: the same number of
# reviews written into a new tomeview.db), each the median wall time of three
# runs; and the import's peak memory at 10,000 and 100,000 reviews.
# Targets: import / sample <= 2; peak memory 100k / 10k <= 1.25 (flat in the
# number of records).
# The legacy tables are written once by paradox_fixture (pxlib) and kept in
# $LP_BUILD_DIR/bench-data.
set -euo pipefail
: "${LP_BUILD_DIR:?set LP_BUILD_DIR to a build directory (scripts/bench does)}"
tomeview=$LP_BUILD_DIR/bin/tomeview
fixture=$LP_BUILD_DIR/test-bin/paradox_fixture
[ -x "$fixture" ] || { echo "run.sh: $fixture is missing (build with tests on)" >&2; exit 1; }
data=$LP_BUILD_DIR/bench-data/import-v1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

legacy() { # legacy COUNT -> path of a complete legacy table of COUNT reviews
  local path=$data/reviews-$1.db
  if [ ! -f "$path" ] || [ -f "$data/incomplete-$1" ]; then
    mkdir -p "$data" && touch "$data/incomplete-$1"
    "$fixture" "$path" "$1" >&2
    rm "$data/incomplete-$1"
  fi
  echo "$path"
}

measure() { # measure COMMAND... -> "seconds peak_kb" of one run into a fresh directory
  rm -rf "$work/out" && mkdir "$work/out"
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null
  cat "$work/time"
}

median() { sort -n | sed -n 2p; } # of three

small=$(legacy 10000)
large=$(legacy 100000)
imports=() samples=()
for round in 1 2 3; do
  imports+=("$(measure "$tomeview" import "$large" "$work/out")")
  samples+=("$(measure "$tomeview" sample "$work/out" --count 100000)")
done
import_s=$(printf '%s\n' "${imports[@]}" | cut -d' ' -f1 | median)
sample_s=$(printf '%s\n' "${samples[@]}" | cut -d' ' -f1 | median)
large_kb=$(printf '%s\n' "${imports[@]}" | cut -d' ' -f2 | median)
small_kb=$(measure "$tomeview" import "$small" "$work/out" | cut -d' ' -f2)

awk -v is="$import_s" -v ss="$sample_s" -v sk="$small_kb" -v lk="$large_kb" '
function verdict(ok) { return ok ? "ok" : "MISSED" }
BEGIN {
  printf "%-44s %10.2f\n", "sample --count 100000, baseline (s)", ss
  printf "%-44s %10.2f\n", "import of 100,000 reviews with memos (s)", is
  printf "%-44s %10.1f\n", "import peak memory at 10,000 (MB)", sk / 1024
  printf "%-44s %10.1f\n", "import peak memory at 100,000 (MB)", lk / 1024
  print ""
  printf "target import / sample <= 2:        %6.2f  %s\n", is / ss, verdict(is / ss <= 2)
  printf "target memory 100k / 10k <= 1.25:   %6.2f  %s\n", lk / sk, verdict(lk / sk <= 1.25)
}'
