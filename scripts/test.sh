#!/usr/bin/env bash
# Installs what the tests need, builds, and runs the whole suite headless: once as built
# for use, once under AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz target
# for a bounded time.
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

echo "== layering of the sources"
"$root/scripts/check-includes.sh"
echo "== test suite"
run_suite "$root/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== test suite under AddressSanitizer and UndefinedBehaviorSanitizer"
run_suite "$root/build/sanitize" -DCMAKE_BUILD_TYPE=Debug -DMELODECK_SANITIZE=ON
if [[ -x "$root/fuzz/run-fuzz.sh" ]]; then
    echo "== fuzzing the media component"
    "$root/fuzz/run-fuzz.sh" "$root/build/fuzz" "${MELODECK_FUZZ_SECONDS:-60}"
fi
