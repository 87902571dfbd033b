#!/usr/bin/env bash
# Builds the media fuzzer with clang under ASan/UBSan and runs it for a bounded time:
#   run-fuzz.sh BUILD_DIR SECONDS
# Exits non-zero when the fuzzer finds a crash, a leak or undefined behaviour.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
seconds=${2:-60}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMELODECK_FUZZ=ON -DMELODECK_SANITIZE=ON -DMELODECK_TESTS=OFF >/dev/null
cmake --build "$build" --target melodeck_media_fuzzer
seeds="$build/fuzz-seeds"
corpus="$build/fuzz-corpus"
rm -rf "$seeds"
"$root/fuzz/make-seeds.sh" "$seeds"
mkdir -p "$corpus"
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
./fuzz/melodeck_media_fuzzer -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 \
    -max_len=200000 -print_final_stats=1 "$corpus" "$seeds"
