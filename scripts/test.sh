#!/usr/bin/env bash
# Installs what the tests need, checks the layering and the formatting of the sources,
# builds, and runs the whole suite headless: once as built for use, once under
# AddressSanitizer and UndefinedBehaviorSanitizer; builds the suite with clang as well and
# runs its quick part, then the fuzz target for a bounded time.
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
echo "== test suite under AddressSanitizer and UndefinedBehaviorSanitizer"
run_suite "$root/build/sanitize" -DCMAKE_BUILD_TYPE=Debug -DMELODECK_SANITIZE=ON
echo "== the widget and platform tests built with clang"
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build/clang" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    >/dev/null
cmake --build "$root/build/clang" -j "$jobs"
(cd "$root/build/clang" && ctest --output-on-failure -j "$jobs" --timeout 600 -L 'app|platform')
if [[ -x "$root/fuzz/run-fuzz.sh" ]]; then
    echo "== fuzzing the media component"
    "$root/fuzz/run-fuzz.sh" "$root/build/fuzz" "${MELODECK_FUZZ_SECONDS:-60}"
fi
