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

# Only files the build compiles have compile commands to check with. A file
# compiled in a unity batch has none of its own: it is checked with its
# batch's command, in a copy of the compile commands that tidy reads.
tidy_db="$(mktemp -d)"
trap 'rm -rf "$tidy_db"' EXIT
mapfile -t files < <(python3 - "$build/compile_commands.json" "$PWD" "$recent" "$tidy_db" "${folders[@]}" -- "${candidates[@]}" <<'PY'
import json, os, re, sys
commands, root, recent, out = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
rest = sys.argv[5:]
split = rest.index("--")
folders, candidates = rest[:split], set(rest[split + 1:])
entries = []
for c in json.load(open(commands)):
    entries.append(c)
    unity = os.path.join(c.get("directory", root), c["file"])
    if "/Unity/unity_" not in unity or not os.path.isfile(unity):
        continue
    for source in re.findall(r'^#include "([^"]+)"', open(unity).read(), re.M):
        member = dict(c)
        member["file"] = source
        if "command" in member:
            member["command"] = member["command"].replace(c["file"], source)
        if "arguments" in member:
            member["arguments"] = [source if a == c["file"] else a for a in member["arguments"]]
        entries.append(member)
json.dump(entries, open(os.path.join(out, "compile_commands.json"), "w"))
seen = set()
for c in entries:
    rel = os.path.relpath(os.path.join(c.get("directory", root), c["file"]), root)
    if "/Unity/unity_" in c["file"]:
        continue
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
log="$tidy_db/tidy.log"
printf '%s\n' "${files[@]}" | xargs -P "${RYO_TIDY_JOBS:-4}" -n 4 clang-tidy -p "$tidy_db" --quiet 2>/dev/null >"$log" || true
warnings="$(grep -E '^[^ ].*: (warning|error): ' "$log" | sort -u || true)"
if [ -n "$warnings" ]; then
  echo "$warnings"
  echo "$(echo "$warnings" | wc -l) warning(s)"
  exit 1
fi
echo "no warnings"
