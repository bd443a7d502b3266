#!/usr/bin/env bash
# Applies the house style (.clang-format) to our C++ sources, or checks it.
#
#   tools/dev/format.sh                 formats every file of platform/, src/,
#                                       tools/, tests/ and bench/ in place
#   tools/dev/format.sh FILE...         formats the files named
#   tools/dev/format.sh --check [FILE...]
#                                       changes nothing; names each file whose
#                                       formatting differs and answers 1 if any
set -euo pipefail
cd "$(dirname "$0")/../.."

formatter="${CLANG_FORMAT:-clang-format}"
check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi

if [ $# -gt 0 ]; then
  files=("$@")
else
  # Generated fixtures and seed corpora are not ours to format.
  mapfile -t files < <(git ls-files 'platform/*.h' 'platform/*.cpp' 'src/*.h' 'src/*.cpp' 'src/*.inc' \
    'tools/*.h' 'tools/*.cpp' 'tests/*.h' 'tests/*.cpp' 'bench/*.h' 'bench/*.cpp' |
    grep -v -e '/corpus/' -e '/layers_fixture/')
fi

if [ "$check" -eq 0 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$formatter" -i --style=file
  exit 0
fi

# Many files to a process and one process per core: the check is cheap
# enough for every CI run. The formatter names each line that differs; the
# files are what counts.
report="$(printf '%s\0' "${files[@]}" |
  xargs -0 -n 50 -P "$(nproc)" "$formatter" --style=file --dry-run -Werror 2>&1 >/dev/null || true)"
mapfile -t differing < <(printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
if [ ${#differing[@]} -gt 0 ]; then
  printf '%s\n' "${differing[@]}"
  echo "${#differing[@]} file(s) differ from the house style (tools/dev/format.sh formats them)" >&2
  exit 1
fi
# Anything else the formatter said (a file it cannot read, a broken
# .clang-format) is a failure too.
if [ -n "$report" ]; then
  printf '%s\n' "$report" >&2
  exit 1
fi
