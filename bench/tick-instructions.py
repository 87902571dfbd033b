#!/usr/bin/env python3
"""Instructions the UI thread executes per display tick, counted by callgrind: a figure that
does not depend on how busy the machine is, unlike the CPU time player-bench.py reads.

    bench/tick-instructions.py [--seconds S] [--warmup S] [--dialog] [--keep DIR] [BINARY ...]

Each binary (by default a RelWithDebInfo build of this tree in build/callgrind) runs on Xvfb
with openbox under `valgrind --tool=callgrind --separate-threads=yes`, playing a file named
on its command line with the window visible. The floor, the bare xcb program that wakes every
100 ms and copies one picture (bench/xcb_tick_floor.cpp), is counted the same way in the same
session, its ticks being its copies; --no-floor leaves it out. Counting starts after the warm-up and stops
after S seconds of playback; the UI thread's (thread 1's) instructions and system calls (and,
less steady, the CPU time spent in them, inflated by valgrind) are divided by the number of calls of the tick handler (a function matching --tick, Timer1_Timer by default)
in the same interval, so a timer that falls behind under valgrind does not skew the figure.
With --keep the per-thread profiles stay in DIR for callgrind_annotate
(`callgrind_annotate --inclusive=yes DIR/<name>.cg.1-01`)."""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "callgrind")
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "bench"))
import harness as h  # noqa: E402
from playerbench import media  # noqa: E402

FLOOR = "melodeck_xcb_tick_floor"


def build():
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-G", "Ninja",
                    "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DMELODECK_TESTS=OFF",
                    "-DMELODECK_BENCH=ON"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "--parallel", "4", "--target", "melodeck", FLOOR],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(BUILD, "melodeck")


def read_profile(path, tick):
    """({event: total}, calls of functions matching tick) in one callgrind output file."""
    events = []
    totals = {}
    calls = 0
    pattern = re.compile(tick)
    pending_calls = None
    with open(path, errors="replace") as f:
        for line in f:
            if line.startswith("events:"):
                events = line.split()[1:]
            elif line.startswith(("summary:", "totals:")):
                totals = dict(zip(events, (int(v) for v in line.split()[1:])))
            elif line.startswith("cfn="):
                pending_calls = pattern.search(line) is not None
            elif line.startswith("calls=") and pending_calls:
                calls += int(line[6:].split()[0])
                pending_calls = None
    return totals, calls


def open_in_dialog(session, player, mp3):
    player.click_control(h.LOGO)
    dialog = player.wait_for_window("^Otevřít soubor MP3$", timeout=120)
    session.activate(dialog, timeout=60)
    session.type_text(mp3)
    session.key("Return")
    h.wait_until(lambda: not session.is_viewable(dialog), timeout=120,
                 message="the dialog to close")


CALLGRIND = ["valgrind", "--tool=callgrind", "--separate-threads=yes", "--instr-atstart=no",
             "--collect-systime=nsec", "--compress-strings=no", "--compress-pos=no"]


def collect(pid, out, seconds, warmup):
    """Counts the process's instructions for seconds after warmup; the main thread's dump."""
    time.sleep(warmup)
    subprocess.run(["callgrind_control", "-i", "on", str(pid)], check=True,
                   stdout=subprocess.DEVNULL)
    time.sleep(seconds)
    subprocess.run(["callgrind_control", "-d", str(pid)], check=True, stdout=subprocess.DEVNULL)
    dump = h.wait_until(lambda: glob.glob(out + ".1-01"), timeout=60,
                        message="the profile dump")[0]
    # The dump is complete once its totals line is written.
    h.wait_until(lambda: read_profile(dump, "^$")[0], timeout=60, message="the profile's totals")
    return dump


def profile(session, binary, mp3, seconds, warmup, out_dir, label, dialog):
    player = h.Player(session, binary=binary)
    out = os.path.join(out_dir, label + ".cg")
    player.process = session.spawn(player.name, [
        *CALLGRIND, "--callgrind-out-file=" + out, player.executable, *([] if dialog else [mp3])],
        env=session.env(player.extra_env), cwd=player.folder)
    session.players.append(player)
    try:
        player.window(timeout=180)
        if dialog:
            open_in_dialog(session, player, mp3)
        return collect(player.pid, out, seconds, warmup)
    finally:
        player.stop()
        session.players.remove(player)


def profile_floor(session, binary, seconds, warmup, out_dir):
    out = os.path.join(out_dir, "floor.cg")
    process = session.spawn("xcb-tick-floor", [*CALLGRIND, "--callgrind-out-file=" + out, binary])
    try:
        return collect(process.pid, out, seconds, warmup)
    finally:
        process.terminate()
        process.wait(timeout=60)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binaries", nargs="*")
    parser.add_argument("--seconds", type=int, default=20)
    parser.add_argument("--warmup", type=int, default=5)
    parser.add_argument("--tick", default=r"Timer1_Timer", help="regular expression naming "
                        "the tick handler")
    parser.add_argument("--dialog", action="store_true", help="open the file in the file "
                        "dialog, as player-bench.py does, instead of on the command line")
    parser.add_argument("--no-floor", action="store_true", help="leave out the bare xcb floor")
    parser.add_argument("--keep", help="folder for the profiles")
    args = parser.parse_args()
    binaries = args.binaries or [build()]
    floor = os.path.join(BUILD, "bench", FLOOR)
    if not args.no_floor and not os.path.exists(floor):
        build()
    folder = tempfile.mkdtemp(prefix="melodeck-callgrind-")
    out_dir = args.keep or folder
    os.makedirs(out_dir, exist_ok=True)
    rows = []
    try:
        mp3 = media.music(os.path.join(ROOT, "build", "bench", "cache"))
        with h.Session() as session:
            if not args.no_floor:
                dump = profile_floor(session, floor, args.seconds, args.warmup, out_dir)
                rows.append(("bare xcb floor", *read_profile(dump, r"\bxcb_copy_area\b"),
                             dump))
            for i, binary in enumerate(binaries):
                label = f"{i}-{os.path.basename(os.path.dirname(os.path.abspath(binary)))}"
                dump = profile(session, os.path.abspath(binary), mp3, args.seconds,
                               args.warmup, out_dir, label, args.dialog)
                totals, ticks = read_profile(dump, args.tick)
                rows.append((binary, totals, ticks, dump))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    how = "opened in the dialog" if args.dialog else "named on the command line"
    print(f"UI thread, {args.seconds} s of playback under callgrind, the file {how}")
    print(f"{'binary':<40} {'ticks':>6} {'instructions':>12} {'system calls':>12} "
          f"{'syscall CPU us':>14}   (per tick)")
    for binary, totals, ticks, dump in rows:
        def per_tick(event, scale=1.0, digits=0):
            return f"{totals.get(event, 0) * scale / ticks:.{digits}f}" if ticks else "-"
        print(f"{binary:<40} {ticks:>6} {per_tick('Ir'):>12} {per_tick('sysCount', 1, 2):>12} "
              f"{per_tick('sysCpuTime', 1e-3, 1):>14}")
        if args.keep:
            print(f"  {dump}")


if __name__ == "__main__":
    sys.exit(main())
