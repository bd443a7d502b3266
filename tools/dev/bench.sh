#!/usr/bin/env bash
# Builds the benchmarks (preset bench) and runs every benchmark program, each
# with the flags given (for example --benchmark_repetitions=3); each prints
# its ratios from the means of its own run. Answers 1 when a program failed.
#
#   tools/dev/bench.sh [--benchmark_... flags]
set -uo pipefail
cd "$(dirname "$0")/../.."
cmake --preset bench >/dev/null || exit 1
# Only the benchmark programs and what they link, not the client.
mapfile -t targets < <(ninja -C build/bench -t targets all | sed -n 's/^\([a-z0-9_]*_bench\): .*/\1/p' | grep -v '^cmake_' | sort -u)
[ ${#targets[@]} -gt 0 ] || { echo "no benchmark programs" >&2; exit 1; }
ninja -C build/bench -j3 "${targets[@]}" || exit 1
status=0
for target in "${targets[@]}"; do
  program=$(find build/bench/bench -type f -name "$target" -perm -u+x | head -1)
  echo "== $target"
  "$program" "$@" || status=1
done
exit $status
