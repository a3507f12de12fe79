#!/usr/bin/env bash
# A build a user configures without our presets must build with any compiler
# warning: warnings are errors only where LP_WERROR asks for them. For each
# build type, configures a fresh build directory as a user would (no preset,
# no LP_WERROR), requires that no compile line carries -Werror, and compiles
# the source a compiler once warned about in an optimised build; then turns
# LP_WERROR on in one of them to show that the check sees -Werror when it is
# there. Configures only, never a whole build: a few seconds per type.
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait
  rm -rf "$work"
}
trap cleanup EXIT

# The file GCC 12 falsely warned about (-Wrestrict) at -O3: compiling it shows
# that a warning no longer stops the build. Another file if it has moved.
probe=bridge/detail/Address.cpp
[ -f "$LP_SOURCE_DIR/$probe" ] || probe=platform/core/SysUtils.cpp

# werror_lines DIR: how many compile commands of DIR's compilation database
# carry -Werror (alone or as -Werror=...).
werror_lines() {
  grep '"command":' "$1/compile_commands.json" | grep -cE -- '-Werror([= "]|$)' || true
}

# object_of DIR FILE: the build-tree path of FILE's object, from its compile
# command.
object_of() {
  grep '"command":' "$1/compile_commands.json" | grep -F -- "-c $LP_SOURCE_DIR/$2\"" |
    sed -E 's/.* -o ([^ ]+) .*/\1/' | head -n 1
}

types=(Release RelWithDebInfo MinSizeRel Debug)
# The configures run side by side: each mostly waits on its probes.
for type in "${types[@]}"; do
  cmake -S "$LP_SOURCE_DIR" -B "$work/$type" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$work/$type.log" 2>&1 &
  pids+=($!)
done
for i in "${!types[@]}"; do
  wait "${pids[$i]}" ||
    { cat "$work/${types[$i]}.log" >&2; fail "${types[$i]}: configuring failed"; }
done

for type in "${types[@]}"; do
  dir=$work/$type
  commands=$(grep -c '"command":' "$dir/compile_commands.json" || true)
  [ "$commands" -gt 50 ] || fail "$type: only $commands compile commands (tests left out?)"
  n=$(werror_lines "$dir")
  [ "$n" -eq 0 ] || {
    grep '"command":' "$dir/compile_commands.json" | grep -E -- '-Werror([= "]|$)' | head -n 3 >&2
    fail "$type: $n compile lines carry -Werror without LP_WERROR"
  }
  object=$(object_of "$dir" "$probe")
  [ -n "$object" ] || fail "$type: no compile command for $probe"
  cmake --build "$dir" --target "$object" >"$work/$type.build.log" 2>&1 ||
    { cat "$work/$type.build.log" >&2; fail "$type: $probe does not compile"; }
  echo "$type: $commands compile lines, none with -Werror; $probe compiles"
done

# The check itself: with LP_WERROR the clean targets do carry -Werror.
cmake -S "$LP_SOURCE_DIR" -B "$work/Release" -DLP_WERROR=ON >"$work/werror.log" 2>&1 ||
  { cat "$work/werror.log" >&2; fail "configuring with LP_WERROR failed"; }
n=$(werror_lines "$work/Release")
[ "$n" -gt 0 ] || fail "LP_WERROR=ON puts -Werror on no compile line: the check would miss it"
echo "with LP_WERROR: $n compile lines carry -Werror"
