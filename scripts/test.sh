#!/usr/bin/env bash
# Installs what the tests need, checks the layering and the formatting of the sources,
# builds, and runs the whole suite headless: once built with gcc as for use, once built with
# clang under AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz target for a
# bounded time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" test
jobs=$(nproc)

run_suite() {
    local dir=$1
    shift
    cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)
}

echo "== layering and formatting of the sources"
"$root/scripts/check-includes.sh"
"$root/scripts/check-format.sh"
echo "== test suite"
run_suite "$root/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The second run is built with clang, so both compilers build everything with warnings as
# errors at the cost of one build each.
echo "== test suite built with clang, under AddressSanitizer and UndefinedBehaviorSanitizer"
CC=clang CXX=clang++ run_suite "$root/build/sanitize-clang" -DCMAKE_BUILD_TYPE=Debug \
    -DMELODECK_SANITIZE=ON
if [[ -x "$root/fuzz/run-fuzz.sh" ]]; then
    echo "== fuzzing the media component"
    "$root/fuzz/run-fuzz.sh" "$root/build/fuzz" "${MELODECK_FUZZ_SECONDS:-60}"
fi
