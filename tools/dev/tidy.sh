#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over our sources, using the
# compile commands of a configured build (default: build/default; set
# RYO_TIDY_BUILD to use another).
#
#   tools/dev/tidy.sh [FOLDER|FILE...]
#                                     default folders: platform tools src
#   tools/dev/tidy.sh --recent N      the source files the last N commits
#                                     touched (what CI checks on every run:
#                                     the whole tree costs about 2.7 CPU
#                                     seconds a file)
#
# RYO_TIDY_JOBS sets how many clang-tidy processes run at once (default 4).
# Prints each warning once and their number; answers 1 when there is any.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${RYO_TIDY_BUILD:-build/default}"
[ -f "$build/compile_commands.json" ] || { echo "configure $build first (cmake --preset default)" >&2; exit 2; }

recent=0
if [ "${1:-}" = "--recent" ]; then
  recent="${2:?--recent needs a number of commits}"
  shift 2
fi
folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=(platform tools src)

# The candidates: every file of the folders, or the files that the last N
# commits touched (as far as the history reaches) and that still exist.
candidates=()
if [ "$recent" -gt 0 ]; then
  mapfile -t candidates < <(git log -n "$recent" --format= --name-only -- "${folders[@]}" | sort -u)
fi

# Only files the build compiles have compile commands to check with.
mapfile -t files < <(python3 - "$build/compile_commands.json" "$PWD" "$recent" "${folders[@]}" -- "${candidates[@]}" <<'PY'
import json, os, sys
commands, root, recent = sys.argv[1], sys.argv[2], int(sys.argv[3])
rest = sys.argv[4:]
split = rest.index("--")
folders, candidates = rest[:split], set(rest[split + 1:])
seen = set()
for c in json.load(open(commands)):
    rel = os.path.relpath(os.path.join(c.get("directory", root), c["file"]), root)
    if rel in seen or not any(rel == f or rel.startswith(f.rstrip("/") + "/") for f in folders):
        continue
    if recent and rel not in candidates:
        continue
    seen.add(rel)
    print(rel)
PY
)
if [ ${#files[@]} -eq 0 ]; then
  echo "no files to check"
  exit 0
fi
echo "clang-tidy over ${#files[@]} file(s)" >&2
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
printf '%s\n' "${files[@]}" | xargs -P "${RYO_TIDY_JOBS:-4}" -n 4 clang-tidy -p "$build" --quiet 2>/dev/null >"$log" || true
warnings="$(grep -E '^[^ ].*: (warning|error): ' "$log" | sort -u || true)"
if [ -n "$warnings" ]; then
  echo "$warnings"
  echo "$(echo "$warnings" | wc -l) warning(s)"
  exit 1
fi
echo "no warnings"
