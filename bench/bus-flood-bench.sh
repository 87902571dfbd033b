#!/usr/bin/env bash
# The UI thread under a flood of MPRIS calls: 100 000 mixed calls (property reads, play/pause,
# seeks, volume, OpenUri) from four clients at once, the player on a private Xvfb (Qt's xcb
# platform, painting as on a desktop) with SDL's dummy device. Prints the longest gap of the
# UI thread's 5 ms timer, the gaps over 100 ms, how long the flood took and how many calls
# were answered.
#   bench/bus-flood-bench.sh [BUILD_DIR] [CALLS] [CLIENTS]
# With BUSFLOOD_NO_REPLIES=1 the clients send as fast as the bus takes the calls (the replies
# untracked); BUSFLOOD_ONLY=0..7 sends one kind of the mixed calls alone.
#
# Figures (16 cores, Xvfb, 100 000 calls, 4 clients, longest gap of the 5 ms timer):
#   bus objects on the UI thread:   mixed 227 ms (3 gaps over 100 ms); GetAll alone 1400 ms,
#                                   Volume set 1142 ms, OpenUri 749 ms, PlayPause 540 ms
#   bus objects on their own thread: mixed 13 ms (none over 100 ms); GetAll 12 ms,
#                                   Volume set 19 ms, OpenUri 26 ms, PlayPause 34 ms
#   replies tracked (slower clients): 27 ms before, 12 ms after; all 100 000 answered
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
calls=${2:-100000}
clients=${3:-4}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMELODECK_BENCH=ON >/dev/null
cmake --build "$build" --target melodeck_bus_flood_stall melodeck_busflood melodeck_fixtures >/dev/null
scratch=$(mktemp -d)
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$scratch/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb; rm -rf "$scratch"' EXIT
for _ in $(seq 100); do
    [[ -s $scratch/display ]] && break
    sleep 0.1
done
DISPLAY=:$(head -1 "$scratch/display") QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy \
    XDG_CONFIG_HOME=$scratch XDG_RUNTIME_DIR=$scratch \
    "$build/bench/melodeck_bus_flood_stall" "$build/tests/e2e/melodeck_busflood" \
    "$build/fixtures/long-200s.mp3" "$calls" "$clients"
