#!/usr/bin/env bash
# What a build and the suite cost, in CPU seconds and test-seconds.
#
#   tools/dev/buildcost.sh [--preset asan] [--jobs 4] [--test-jobs 6]
#                          [--build-dir DIR] [--no-suite] [-DVAR=VALUE ...]
#     Builds the preset in a clean folder (build/cost-<preset> unless named)
#     with the compiler cache off, runs the suite there, and prints the
#     summary below. -D arguments go to CMake on top of the preset's, e.g.
#     -DRYO_UNITY_BATCH=1 to measure the build without unity batches, and
#     -DRYO_TEST_SANITIZE_OPTIONS= with every UBSan check in the test files.
#   tools/dev/buildcost.sh --summary DIR
#     Prints the summary of a build and suite already run in DIR (CI calls
#     this after ./run-tests): nothing is built or run.
#
# The summary: CPU seconds of the build (all of it, the library targets, the
# test targets, the ten slowest files) and the suite's test-seconds by label.
# A file's CPU seconds come from DIR/cpu_times.log, written by the compiler
# and linker launcher tools/dev/cputime.py (set with -DRYO_CPU_LOG=...): on a
# machine that others use too, the wall time of Ninja's log grows with their
# load. Without that log the summary falls back to Ninja's log (wall seconds).
# The suite's times come from the JUnit file of ctest (DIR/ctest-junit.xml).
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$PWD"

preset=asan
jobs=4
test_jobs=6
build_dir=""
summary_only=0
run_suite=1
cmake_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --preset) preset="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --test-jobs) test_jobs="$2"; shift 2 ;;
    --build-dir) build_dir="$2"; shift 2 ;;
    --no-suite) run_suite=0; shift ;;
    --summary) summary_only=1; build_dir="$2"; shift 2 ;;
    -D*) cmake_args+=("$1"); shift ;;
    -h|--help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "buildcost.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -n "$build_dir" ] || build_dir="build/cost-$preset"
case "$build_dir" in /*) ;; *) build_dir="$root/$build_dir" ;; esac

cputime="$root/tools/dev/cputime.py"
python="$(command -v /usr/bin/python3 || command -v python3)"
cpu_log="$build_dir/cpu_times.log"

if [ "$summary_only" -eq 0 ]; then
  # A measured build starts from nothing and compiles everything itself.
  export CCACHE_DISABLE=1
  rm -rf "$build_dir"
  mkdir -p "$build_dir"
  "$python" "$cputime" "$cpu_log" configure \
    cmake --preset "$preset" -B "$build_dir" -DRYO_CPU_LOG="$cpu_log" ${cmake_args[@]+"${cmake_args[@]}"} >/dev/null
  start=$(date +%s)
  "$python" "$cputime" "$cpu_log" build cmake --build "$build_dir" -j "$jobs"
  echo "build: $(( $(date +%s) - start )) s wall at -j$jobs" >"$build_dir/buildcost-wall.txt"
  if [ "$run_suite" -eq 1 ]; then
    . tools/dev/testenv.sh
    start=$(date +%s)
    "$python" "$cputime" "$cpu_log" suite \
      ctest --test-dir "$build_dir" -j "$test_jobs" --timeout 300 \
        --output-junit "$build_dir/ctest-junit.xml" >"$build_dir/ctest-output.txt" 2>&1 || true
    echo "suite: $(( $(date +%s) - start )) s wall at -j$test_jobs" >>"$build_dir/buildcost-wall.txt"
    tail -n 15 "$build_dir/ctest-output.txt"
  fi
fi

[ -d "$build_dir" ] || { echo "buildcost.sh: no build folder $build_dir" >&2; exit 2; }
labels_json="$build_dir/ctest-tests.json"
ctest --test-dir "$build_dir" --show-only=json-v1 >"$labels_json" 2>/dev/null || rm -f "$labels_json"
[ -f "$build_dir/buildcost-wall.txt" ] && cat "$build_dir/buildcost-wall.txt"

"$python" - "$build_dir" <<'PY'
import json, os, re, sys
import xml.etree.ElementTree as ET

build = sys.argv[1]

def kind(path):
    """Which family of targets an output of the build belongs to."""
    if path.startswith("tests/"):
        return "test"
    if path.startswith("src/") or path.startswith("platform/"):
        return "library"
    return "other"

def source_name(path):
    # tests/src/app/CMakeFiles/test_app.dir/foo_test.cpp.o -> tests/src/app/foo_test.cpp
    m = re.match(r"(.*?)CMakeFiles/[^/]+\.dir/(.*)\.o$", path)
    return (m.group(1) + m.group(2)) if m else path

def is_object(path):
    return path.endswith(".o") or path.endswith(".gch") or path.endswith(".pch")

# Per output: CPU seconds from the launcher's log, else wall seconds from Ninja's.
outputs = {}
totals = {}
unit = "CPU s"
cpu_log = os.path.join(build, "cpu_times.log")
if os.path.exists(cpu_log) and os.path.getsize(cpu_log) > 0:
    with open(cpu_log) as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) != 3:
                continue
            sec, what, out = float(parts[0]), parts[1], parts[2]
            if what in ("compile", "link"):
                if out.startswith(build + "/"):
                    out = out[len(build) + 1:]
                outputs[out] = (sec, what)
            else:
                totals[what] = totals.get(what, 0.0) + sec
else:
    unit = "wall s (Ninja's log; no CPU log)"
    log = os.path.join(build, ".ninja_log")
    if not os.path.exists(log):
        sys.exit("buildcost.sh: neither cpu_times.log nor .ninja_log in " + build)
    with open(log) as f:
        for line in f:
            if line.startswith("#"):
                continue
            parts = line.rstrip("\n").split("\t")
            if len(parts) < 4:
                continue
            sec = (int(parts[1]) - int(parts[0])) / 1000.0
            out = parts[3]
            outputs[out] = (sec, "compile" if is_object(out) else "link")

def fmt(sec):
    return "%8.0f s  (%5.1f min)" % (sec, sec / 60.0)

print("== Build (%s) ==" % unit)
if "build" in totals:
    print("whole build, every process     %s" % fmt(totals["build"]))
if "configure" in totals:
    print("configure                      %s" % fmt(totals["configure"]))
sums = {}
for out, (sec, what) in outputs.items():
    key = (kind(out), what)
    sums[key] = sums.get(key, 0.0) + sec
all_steps = sum(sums.values())
print("compiles and links, all        %s" % fmt(all_steps))
for k, name in (("library", "library targets"), ("test", "test targets"), ("other", "tools and programs")):
    c = sums.get((k, "compile"), 0.0)
    l = sums.get((k, "link"), 0.0)
    n = sum(1 for o, (s, w) in outputs.items() if kind(o) == k and w == "compile")
    print("%-30s %s  compile %.0f s in %d files, link %.0f s" % (name, fmt(c + l), c, n, l))
print("ten slowest files:")
files = sorted(((s, o) for o, (s, w) in outputs.items() if w == "compile"), reverse=True)
for sec, out in files[:10]:
    print("  %7.1f s  %s" % (sec, source_name(out)))

# The suite: test-seconds per label (a test with two labels counts under both).
junit = os.path.join(build, "ctest-junit.xml")
if os.path.exists(junit):
    labels = {}
    try:
        with open(os.path.join(build, "ctest-tests.json")) as f:
            for t in json.load(f).get("tests", []):
                for p in t.get("properties", []):
                    if p.get("name") == "LABELS":
                        labels[t["name"]] = p.get("value", [])
    except (OSError, ValueError):
        pass
    per_label = {}
    total = 0.0
    count = failed = 0
    slow = []
    for case in ET.parse(junit).getroot().iter("testcase"):
        name = case.get("name", "")
        sec = float(case.get("time", "0") or 0)
        count += 1
        total += sec
        if case.find("failure") is not None or case.get("status") == "fail":
            failed += 1
        slow.append((sec, name))
        for label in labels.get(name, ["(no label)"]):
            n, s = per_label.get(label, (0, 0.0))
            per_label[label] = (n + 1, s + sec)
    print("== Suite (test-seconds) ==")
    print("all: %d tests, %d failed, %.0f test-seconds" % (count, failed, total))
    for label, (n, s) in sorted(per_label.items(), key=lambda kv: -kv[1][1]):
        print("  %-14s %5d tests %8.0f s" % (label, n, s))
    print("ten slowest tests:")
    for sec, name in sorted(slow, reverse=True)[:10]:
        print("  %7.1f s  %s" % (sec, name))
    if "suite" in totals:
        print("suite CPU, every process       %s" % fmt(totals["suite"]))
    build_cpu = totals.get("build")
    if build_cpu is not None:
        # Two cores: the build is CPU-bound; the suite runs four at a time and
        # is bound by its CPU or by its waits, whichever is longer.
        suite_two = max(totals.get("suite", 0.0) / 2.0, total / 4.0)
        est = build_cpu / 2.0 + suite_two
        print("estimate on two cores: build %.1f min + suite %.1f min = %.1f min"
              % (build_cpu / 120.0, suite_two / 60.0, est / 60.0))
PY
