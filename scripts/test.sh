#!/usr/bin/env bash
# Installs what the tests need, builds and runs the whole suite headless: once built with gcc
# as for use (with the checks of the sources' layering and formatting), once built with clang
# under AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz target for a bounded
# time. Every pass runs even when one before it failed. The end names every test that failed
# in every pass, and every test that passed only after a helper program was run again; the
# last line is "N passed, N failed", and the exit status is non-zero when anything failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" test || {
    echo "installing what the tests need failed" >&2
    exit 1
}
jobs=$(nproc)
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
: >"$results/failed"
: >"$results/retried"
: >"$results/counts"

# What one pass's ctest run left in its JUnit file: "passed failed" on stdout, the failing
# tests (with the pass's name) appended to the list of failures.
read_results() {
    local pass=$1 junit=$2
    python3 - "$pass" "$junit" "$results/failed" <<'EOF'
import sys
import xml.etree.ElementTree as ET

pass_name, junit, failed_list = sys.argv[1:]
passed = failed = 0
with open(failed_list, "a") as out:
    for case in ET.parse(junit).getroot().iter("testcase"):
        if case.get("status") == "run":
            passed += 1
        else:
            failed += 1
            out.write(f"{pass_name}: {case.get('name')} ({case.get('status')})\n")
print(passed, failed)
EOF
}

# A step that is no test of its own (a build, the fuzzer) counts as one.
step() {
    local pass=$1 what=$2
    shift 2
    if "$@"; then
        echo "1 0" >>"$results/counts"
    else
        echo "0 1" >>"$results/counts"
        echo "$pass: $what" >>"$results/failed"
    fi
}

# run_suite PASS BUILD_DIR "CTEST ARGS" CMAKE ARGS...
run_suite() {
    local pass=$1 dir=$2 ctest_args=$3
    shift 3
    if ! cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null || ! cmake --build "$dir" -j "$jobs"; then
        echo "0 1" >>"$results/counts"
        echo "$pass: the build" >>"$results/failed"
        return
    fi
    local junit="$dir/Testing/junit.xml"
    rm -f "$junit"
    # shellcheck disable=SC2086 # the arguments are words
    (cd "$dir" && MELODECK_E2E_RETRIES="$results/retried-now" \
        ctest --output-on-failure -j "$jobs" --output-junit "$junit" $ctest_args)
    if [[ -f "$junit" ]]; then
        read_results "$pass" "$junit" >>"$results/counts"
    else
        echo "0 1" >>"$results/counts"
        echo "$pass: ctest ended without its results" >>"$results/failed"
    fi
    if [[ -f "$results/retried-now" ]]; then
        sed "s/^/$pass: /" "$results/retried-now" >>"$results/retried"
        rm -f "$results/retried-now"
    fi
}

echo "== test suite, with the layering and formatting of the sources"
run_suite gcc "$root/build/test" "" -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The second run is built with clang, so both compilers build everything with warnings as
# errors at the cost of one build each. The checks of the sources ran in the first.
echo "== test suite built with clang, under AddressSanitizer and UndefinedBehaviorSanitizer"
CC=clang CXX=clang++ run_suite sanitizers "$root/build/sanitize-clang" "-LE checks" \
    -DCMAKE_BUILD_TYPE=Debug -DMELODECK_SANITIZE=ON
if [[ -x "$root/fuzz/run-fuzz.sh" ]]; then
    echo "== fuzzing the media component"
    step fuzzing "the media fuzzer" "$root/fuzz/run-fuzz.sh" "$root/build/fuzz" \
        "${MELODECK_FUZZ_SECONDS:-60}"
fi

echo "== summary"
if [[ -s "$results/retried" ]]; then
    echo "Needed a helper program run again:"
    sed 's/^/    /' "$results/retried"
fi
if [[ -s "$results/failed" ]]; then
    echo "Failed:"
    sed 's/^/    /' "$results/failed"
fi
read -r passed failed < <(awk '{p += $1; f += $2} END {print p + 0, f + 0}' "$results/counts")
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
