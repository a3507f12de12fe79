#!/usr/bin/env bash
# Decode + page of a 32,766-character request per character, as a ratio to
# memcpy of the same bytes in the same run. LP_BUILD_DIR: an optimised build.
set -euo pipefail
build=${LP_BUILD_DIR:-$(cd "$(dirname "$0")/../.." && pwd)/build/default}
exec "$build/bench-bin/fieldhub_bench" --benchmark_min_time=0.1 --benchmark_repetitions=15 "$@"
