#!/usr/bin/env bash
# What ./run-client does before it builds anything, from a copy of the script
# whose setup step passes and whose cmake records how it was called and stops
# at the build:
# - an option the client does not know is refused as the client refuses it
#   (status 2, the same lines), before anything is built; the options the
#   client takes go on to the build;
# - an unconfigured build tree is configured, a configured one is not
#   configured again.
#
#   run_client_test.sh SOURCE_DIR CLIENT_PROGRAM
set -u
source_dir=$1
client=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

tree="$work/tree"
mkdir -p "$tree/tools/dev" "$tree/src/app/services" "$work/bin"
cp "$source_dir/run-client" "$tree/"
cp "$source_dir/src/app/services/usage.txt" "$tree/src/app/services/"
printf '#!/bin/sh\nexit 0\n' >"$tree/tools/dev/setup.sh"
cat >"$work/bin/cmake" <<STUB
#!/bin/sh
echo "cmake \$*" >>"$work/calls"
case "\$1" in --build) exit 3 ;; esac
exit 0
STUB
chmod +x "$tree/tools/dev/setup.sh" "$work/bin/cmake"

# Runs the copy with the arguments; leaves its status, standard error and
# the cmake calls.
run() {
  rm -f "$work/calls" "$work/err"
  touch "$work/calls"
  PATH="$work/bin:$PATH" RYO_RUN_JOBS=1 "$tree/run-client" "$@" >/dev/null 2>"$work/err"
  status=$?
  calls=$(cat "$work/calls")
}

# Refused by the client and so by the script, which builds nothing.
refused=(
  "--bogus"
  "-x"
  "--windowed"
  "--"
  "-nologo --verbose --bogus --help"
  "-a:launcher -Q"
  "foo -Nologo -pq"
)
for words in "${refused[@]}"; do
  read -r -a argv <<<"$words"
  run "${argv[@]}"
  "$client" "${argv[@]}" >/dev/null 2>"$work/client-err"
  expected=$?
  [ "$expected" = 2 ] || fail "the client takes '$words' (status $expected)"
  [ "$status" = 2 ] || fail "run-client $words: status $status, not 2"
  cmp -s "$work/err" "$work/client-err" ||
    fail "run-client $words: says $(head -1 "$work/err"), the client $(head -1 "$work/client-err")"
  [ -z "$calls" ] || fail "run-client $words: cmake ran ($calls)"
done

# Taken by the client: the script goes on to the build (the stand-in cmake
# stops it there).
taken=(
  "-nologo"
  "-A:x plain -Unregserver"
  "--verbose"
  "--version --bogus"
  "-"
)
for words in "${taken[@]}"; do
  read -r -a argv <<<"$words"
  run "${argv[@]}"
  case "$calls" in
    *"cmake --build --preset default"*) ;;
    *) fail "run-client $words: not built (status $status: $(head -1 "$work/err"))" ;;
  esac
done

# Configured once: without a build tree the preset is configured before the
# build; with one, only the build runs.
run
[ "$calls" = "cmake --preset default
cmake --build --preset default -j 1 --target RyOnline ryo_datagen ryo_testserver ryo_install" ] ||
  fail "an unconfigured tree: $calls"
mkdir -p "$tree/build/default"
touch "$tree/build/default/build.ninja"
run
[ "$calls" = "cmake --build --preset default -j 1 --target RyOnline ryo_datagen ryo_testserver ryo_install" ] ||
  fail "a configured tree: $calls"

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "run-client checks passed"
