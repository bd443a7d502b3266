#!/usr/bin/env bash
# Builds the libFuzzer binaries (the fuzz preset, clang) and runs fuzz
# targets, each from a copy of its seed corpus, for SECONDS each.
#
#   tools/dev/fuzz.sh [-j PARALLEL] [SECONDS] [TARGET...]
#
# SECONDS defaults to 60; no TARGET runs every target of the suite. At most
# PARALLEL targets run at once (default and limit: half the cores). The
# build uses at most RYO_FUZZ_BUILD_JOBS compile jobs (default 4) and builds
# one target after the other: a target starts fuzzing as soon as its binary
# is linked, while the next ones build. The runs take the niceness
# RYO_FUZZ_NICE (default 0); the build keeps the caller's.
#
# The build folder is RYO_FUZZ_BUILD_DIR (default build/fuzz), so that a
# second run can build and fuzz beside one already running. Each run works
# in <build folder>/fuzz-runs/<time>/<target>/: corpus/ (the seed
# corpus copied, so the one in git never grows), artifacts/ (reproducers of
# findings) and log. A target's dictionary is <its corpus folder>.dict; its
# own libFuzzer flags, one a line ('#' starts a comment line), are
# <its corpus folder>.options. The sanitizers run with the options of the
# suite. One row per target is
# printed: executions, executions per second, coverage and the finding.
# Exits non-zero when a target found something.
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$PWD"

half=$(( $(nproc) / 2 ))
(( half >= 1 )) || half=1
parallel="$half"
if [[ "${1:-}" == "-j" ]]; then
    parallel="${2:?-j needs a number}"
    shift 2
fi
(( parallel >= 1 )) || parallel=1
(( parallel <= half )) || parallel="$half"
seconds=60
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
    seconds="$1"
    shift
fi
wanted=("$@")

build="${RYO_FUZZ_BUILD_DIR:-build/fuzz}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
cmake --preset fuzz -B "$build" >/dev/null

# The targets, the folders their binaries are built in and their seed
# corpora, as the configure step lists them.
mapfile -t table < "$build/fuzz_targets.txt"
declare -A binary corpus
names=()
for row in "${table[@]}"; do
    IFS=$'\t' read -r name folder dir <<<"$row"
    binary[$name]="$folder/$name"
    corpus[$name]="$dir"
    names+=("$name")
done
if (( ${#wanted[@]} )); then
    for name in "${wanted[@]}"; do
        [[ -n "${binary[$name]:-}" ]] || { echo "fuzz.sh: no fuzz target $name" >&2; exit 2; }
    done
    names=("${wanted[@]}")
fi
(( ${#names[@]} )) || { echo "fuzz.sh: no fuzz targets (configure with clang?)" >&2; exit 2; }

# The environment of the suite (./run-tests): the same sanitizer options.
. tools/dev/testenv.sh

runs="$build/fuzz-runs/$(date -u +%Y%m%d-%H%M%S)"
mkdir -p "$runs"

run_one() {
    local name="$1" work="$runs/$1"
    mkdir -p "$work/corpus" "$work/artifacts"
    cp -r "${corpus[$name]}/." "$work/corpus/"
    local args=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1
                -artifact_prefix="$work/artifacts/")
    [[ -f "${corpus[$name]}.dict" ]] && args+=(-dict="${corpus[$name]}.dict")
    if [[ -f "${corpus[$name]}.options" ]]; then
        local flag
        while read -r flag; do
            [[ -n "$flag" && "$flag" != \#* ]] && args+=("$flag")
        done <"${corpus[$name]}.options"
    fi
    (cd "$work" && nice -n "${RYO_FUZZ_NICE:-0}" "${binary[$name]}" "${args[@]}" corpus >log 2>&1) || true
}

echo "fuzzing ${#names[@]} target(s) for ${seconds} s each, ${parallel} at once; work in $runs"
# The build answers each target's name when its binary is ready (with a
# leading ! when it failed to build); a run starts when a place is free.
declare -A unbuilt
exec 3< <(for name in "${names[@]}"; do
              if cmake --build "$build" -j "${RYO_FUZZ_BUILD_JOBS:-4}" --target "$name" \
                  >>"$runs/build.log" 2>&1; then
                  echo "$name"
              else
                  echo "!$name"
              fi
          done)
while read -r -u 3 built; do
    if [[ "$built" == !* ]]; then
        unbuilt[${built#!}]=1
        continue
    fi
    while :; do
        # shellcheck disable=SC2207  # process ids hold no blanks
        running=($(jobs -rp))
        (( ${#running[@]} < parallel )) && break
        wait -n "${running[@]}" || true
    done
    run_one "$built" &
done
exec 3<&-
wait || true

# One row per target from its log and artifacts.
found=0
printf '%-34s %12s %9s %7s  %s\n' target executions exec/s cov finding
for name in "${names[@]}"; do
    work="$runs/$name"
    log="$work/log"
    execs='' rate='' cov='' artifact=''
    if [[ -f "$log" ]]; then
        execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
        rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n1)
        cov=$( (grep -o 'cov: [0-9]*' "$log" || true) | tail -n1 | cut -d' ' -f2)
        artifact=$(find "$work/artifacts" -type f | head -n1)
    fi
    if [[ -n "${unbuilt[$name]:-}" ]]; then
        finding="did not build: see $runs/build.log"
        found=1
    elif [[ -n "$artifact" ]]; then
        finding="$(basename "$artifact") ($(grep -m1 -oE '(ERROR|runtime error|SUMMARY): .{0,70}' "$log" || echo see log))"
        found=1
    elif [[ -z "$execs" ]]; then
        finding="did not finish: see $log"
        found=1
    else
        finding=none
    fi
    printf '%-34s %12s %9s %7s  %s\n' "$name" "${execs:--}" "${rate:--}" "${cov:--}" "$finding"
done
if (( found )); then
    echo "reproducers and logs: $runs/<target>/artifacts, $runs/<target>/log"
    exit 1
fi
