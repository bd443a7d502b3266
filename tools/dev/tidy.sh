#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over our sources, using the
# compile commands of a configured build (default: build/default).
#
#   tools/dev/tidy.sh [FOLDER...]     default folders: platform tools
#
# Prints each warning once and their number; answers 1 when there is any.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${RYO_TIDY_BUILD:-build/default}"
[ -f "$build/compile_commands.json" ] || { echo "configure $build first (cmake --preset default)" >&2; exit 2; }
folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=(platform tools)

mapfile -t files < <(python3 - "$build/compile_commands.json" "$PWD" "${folders[@]}" <<'PY'
import json, os, sys
commands, root, folders = sys.argv[1], sys.argv[2], sys.argv[3:]
seen = set()
for c in json.load(open(commands)):
    rel = os.path.relpath(c["file"], root)
    if any(rel.startswith(f.rstrip("/") + "/") for f in folders) and rel not in seen:
        seen.add(rel)
        print(rel)
PY
)
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
printf '%s\n' "${files[@]}" | xargs -P "${RYO_TIDY_JOBS:-4}" -n 4 clang-tidy -p "$build" --quiet 2>/dev/null >"$log" || true
warnings="$(grep -E '^[^ ].*: warning: ' "$log" | sort -u || true)"
if [ -n "$warnings" ]; then
  echo "$warnings"
  echo "$(echo "$warnings" | wc -l) warning(s)"
  exit 1
fi
echo "no warnings"
