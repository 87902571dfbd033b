#!/usr/bin/env python3
"""Start-up alone: exec to the first window mapped, as the X server reports it, for the
player and the minimal Qt window (and Audacious's and qmmp's skinned interfaces when
installed) in interleaved rounds on Xvfb with openbox. Quicker than the whole benchmark when
only start-up is looked at.

The minimal window appears in two ways: as it is, where Qt reads the font configuration and
loads the font only at the first paint, after the window is mapped; and measuring its line
before it is shown, as the player's labels, which size themselves to their text before the
window is shown, do. With --cold the page cache is dropped before every start (root only).

    bench/startup-bench.py [--rounds N] [--binary PATH]... [--no-compare] [--no-build] [--cold]
                           [--bus]

Builds a release binary into build/bench unless --binary or --no-build is given. Several
--binary options compare builds in the same rounds. Each player starts in a folder of its
own, so every start after the first finds its settings file, as a user's start does. With
--bus the session has a bus of its own, as a desktop session does, so a start also asks it
whether a player already runs there."""
import argparse
import importlib.util
import os
import shutil
import statistics
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
_spec = importlib.util.spec_from_file_location("player_bench",
                                               os.path.join(ROOT, "bench", "player-bench.py"))
pb = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(pb)
h, peers, media = pb.h, pb.peers, pb.media


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--binary", action="append",
                        help="a player binary to time instead of build/bench's (repeatable)")
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--no-compare", action="store_true", help="leave out the other players")
    parser.add_argument("--cold", action="store_true", help="drop the page cache before each start")
    parser.add_argument("--bus", action="store_true", help="a private session bus in the session")
    args = parser.parse_args()
    if args.cold and not media.can_drop_caches():
        sys.exit("--cold needs root: the page cache cannot be dropped")
    if not args.binary and not args.no_build:
        pb.build()
    binaries = args.binary or [os.path.join(pb.BUILD, "melodeck")]
    minimal = pb.program("melodeck_minimal_window")
    have_audacious = peers.available("audacious") and not args.no_compare
    have_qmmp = peers.qmmp_possible() and not args.no_compare
    folder = tempfile.mkdtemp(prefix="melodeck-startup-", dir=pb.BUILD)
    players = [f"player {i + 1}" if len(binaries) > 1 else "player" for i in range(len(binaries))]
    floors = ["minimal", "measuring", "audacious", "qmmp"]
    times = {name: [] for name in players + floors}
    bench = pb.Bench(argparse.Namespace(no_compare=True, only=None, offscreen=False, seconds=1),
                     folder)
    try:
        with h.Session(bus=args.bus) as session:
            bench.session = session
            bench.x = pb.xwin.Display(session.display)
            start = bench.start_up_ms
            aud_env = peers.audacious_env(os.path.join(folder, "audacious"),
                                          session) if have_audacious else None
            qmmp_home = os.path.join(folder, "qmmp")
            qmmp_env = peers.qmmp_env(qmmp_home, session) if have_qmmp else None
            for name in players:
                os.makedirs(os.path.join(folder, name), exist_ok=True)
            for _ in range(args.rounds):
                for name, binary in zip(players, binaries):
                    home = os.path.join(folder, name)
                    times[name].append(start([binary], session.env(pb.player_env(home)), home,
                                             cold=args.cold))
                times["minimal"].append(start([minimal], session.env(), folder, cold=args.cold))
                times["measuring"].append(start([minimal, "--measure"], session.env(), folder,
                                                cold=args.cold))
                if have_audacious:
                    times["audacious"].append(start(peers.audacious_command(), aud_env, folder,
                                                    cold=args.cold))
                if have_qmmp:
                    times["qmmp"].append(start(peers.qmmp_command(qmmp_home), qmmp_env, folder,
                                               cold=args.cold))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print(f"{args.rounds} interleaved rounds{', page cache dropped before each start' if args.cold else ''}, "
          f"{os.cpu_count()} cores, load {os.getloadavg()[0]:.1f}; exec to first map, ms")
    described = ["minimal Qt window", "the same, measuring its text before it is shown",
                 "Audacious, skinned interface", "qmmp, skinned interface"]
    for name, binary in zip(players + floors, binaries + described):
        values = times[name]
        if not values:
            continue
        line = f"{name:10} median {statistics.median(values):6.1f}  min {min(values):6.1f}"
        for floor in floors:
            if name in players and times[floor]:
                ratio = statistics.median(p / m for p, m in zip(values, times[floor]))
                line += f"  / {floor} {ratio:.2f}x"
        print(line + f"  {binary}")


if __name__ == "__main__":
    sys.exit(main())
