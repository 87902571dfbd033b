#!/usr/bin/env python3
"""Whole-player benchmark: CPU per second of audio, wake-ups, memory, start-up and the
repeat gap, each beside its floor or a player people use, as medians of several rounds.

    bench/player-bench.py [--rounds N] [--seconds S]

Builds a release binary into build/bench, makes its own input (a 3-minute 192 kb/s stereo
file of music-like content) and prints one table."""
import argparse
import array
import glob
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "bench")
TITLE = "Melodeck MP3 Player 0.0.7"


def run(*cmd, **kw):
    subprocess.run(cmd, check=True, **kw)


def build():
    run("cmake", "-S", ROOT, "-B", BUILD, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
        "-DMELODECK_BENCH=ON", "-DMELODECK_TESTS=OFF", stdout=subprocess.DEVNULL)
    run("cmake", "--build", BUILD, "--target", "melodeck", "melodeck_bench_driver",
        "melodeck_minimal_window", stdout=subprocess.DEVNULL)


def make_input(folder):
    wav = os.path.join(folder, "music.wav")
    mp3 = os.path.join(folder, "music.mp3")
    # Two sweeping voices, a pulse and some noise: enough spectral content to keep the
    # decoder as busy as real music does.
    run("sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "180",
        "sine", "110-880", "sine", "165-1320", "tremolo", "3", "60", "gain", "-6")
    noisy = os.path.join(folder, "noise.wav")
    run("sox", "-n", "-r", "44100", "-c", "2", "-b", "16", noisy, "synth", "180",
        "pinknoise", "gain", "-24")
    mixed = os.path.join(folder, "mixed.wav")
    run("sox", "-m", wav, noisy, mixed)
    run("lame", "--quiet", "-b", "192", mixed, mp3)
    short_wav = os.path.join(folder, "loop.wav")
    run("sox", "-n", "-r", "44100", "-c", "2", "-b", "16", short_wav, "synth", "1",
        "sine", "440", "gain", "-3")
    loop = os.path.join(folder, "loop.mp3")
    run("lame", "--quiet", "-b", "128", short_wav, loop)
    return mp3, loop


def stop(proc):
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def tasks(pid):
    return glob.glob(f"/proc/{pid}/task/*")


def sample(pid):
    """CPU seconds and voluntary context switches summed over the process's threads."""
    cpu_ns = 0
    switches = 0
    for task in tasks(pid):
        try:
            with open(task + "/schedstat") as f:
                cpu_ns += int(f.read().split()[0])
            with open(task + "/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches"):
                        switches += int(line.split()[1])
        except OSError:
            pass
    return cpu_ns / 1e9, switches


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS"):
                return int(line.split()[1]) / 1024
    return 0.0


def steady(cmd, env, warmup, seconds):
    """Runs cmd, measures [warmup, warmup + seconds]: CPU s, wake-ups/s, RSS MiB."""
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(warmup)
        cpu0, sw0 = sample(proc.pid)
        time.sleep(seconds)
        cpu1, sw1 = sample(proc.pid)
        rss = rss_mib(proc.pid)
    finally:
        stop(proc)
    return cpu1 - cpu0, (sw1 - sw0) / seconds, rss


def decode_floor(mp3):
    start = os.times()
    run("mpg123", "-q", "-t", mp3)
    end = os.times()
    return (end.children_user - start.children_user) + (end.children_system - start.children_system)


def quiet_env(**extra):
    env = dict(os.environ)
    env.update(QT_QPA_PLATFORM="offscreen", SDL_AUDIODRIVER="dummy")
    env.update(extra)
    return env


def start_xvfb():
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=(write,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    display = os.read(read, 32).decode().strip()
    os.close(read)
    return xvfb, ":" + display


def time_to_map(cmd, title, display, folder):
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
    env.pop("QT_QPA_PLATFORM", None)
    started = time.perf_counter()
    proc = subprocess.Popen(cmd, env=env, cwd=folder, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        deadline = started + 20
        while time.perf_counter() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if found.returncode == 0:
                return time.perf_counter() - started
            time.sleep(0.002)
        return float("nan")
    finally:
        stop(proc)


def repeat_gap_ms(driver, loop, folder):
    out = os.path.join(folder, "repeat.raw")
    env = quiet_env(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=out)
    run(driver, loop, "4", "repeat", env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    samples = array.array("f")
    with open(out, "rb") as f:
        samples.frombytes(f.read())
    frames = [max(abs(samples[i]), abs(samples[i + 1])) for i in range(0, len(samples) - 1, 2)]
    # The longest run of silence between the first and the last sound: the loop point.
    loud = [i for i, v in enumerate(frames) if v > 0.02]
    if not loud:
        return float("nan")
    longest = run_length = 0
    for v in frames[loud[0]:loud[-1]]:
        run_length = run_length + 1 if v <= 0.02 else 0
        longest = max(longest, run_length)
    return longest / 44.1


def median(values):
    return statistics.median(values)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=int, default=30)
    args = parser.parse_args()
    build()
    driver = os.path.join(BUILD, "bench", "melodeck_bench_driver")
    minimal = os.path.join(BUILD, "bench", "melodeck_minimal_window")
    folder = tempfile.mkdtemp(prefix="melodeck-bench-")
    try:
        mp3, loop = make_input(folder)
        player = os.path.join(folder, "melodeck")
        shutil.copy(os.path.join(BUILD, "melodeck"), player)
        rows = {k: [] for k in ("floor", "player", "mpv", "wake_play", "wake_idle", "wake_mpv",
                                "rss", "rss_mpv", "start", "start_floor", "gap")}
        xvfb, display = start_xvfb()
        try:
            for _ in range(args.rounds):
                rows["floor"].append(decode_floor(mp3) / 180 * 1000)
                cpu, wake, rss = steady([driver, mp3, str(args.seconds + 10)], quiet_env(), 3,
                                        args.seconds)
                rows["player"].append(cpu / args.seconds * 1000)
                rows["wake_play"].append(wake)
                rows["rss"].append(rss)
                cpu, wake, rss = steady(["mpv", "--no-config", "--no-video", "--ao=null",
                                         "--really-quiet", mp3], dict(os.environ), 3, args.seconds)
                rows["mpv"].append(cpu / args.seconds * 1000)
                rows["wake_mpv"].append(wake)
                rows["rss_mpv"].append(rss)
                _, wake, _ = steady([driver, "-", "20"], quiet_env(), 3, 10)
                rows["wake_idle"].append(wake)
                rows["start"].append(time_to_map([player], f"^{TITLE}$", display, folder) * 1000)
                rows["start_floor"].append(
                    time_to_map([minimal], "^Minimal Qt window", display, folder) * 1000)
                rows["gap"].append(repeat_gap_ms(driver, loop, folder))
        finally:
            xvfb.terminate()
            xvfb.wait()
        m = {k: median(v) for k, v in rows.items()}
        print(f"medians of {args.rounds} rounds, {args.seconds} s of steady playback each")
        print(f"{'measure':44} {'Melodeck':>10} {'floor':>10} {'mpv':>10}  target")
        print(f"{'CPU per second of audio (ms)':44} {m['player']:10.2f} {m['floor']:10.2f} "
              f"{m['mpv']:10.2f}  <= 2x floor, <= mpv/4")
        print(f"{'wake-ups per second while playing':44} {m['wake_play']:10.1f} {'':>10} "
              f"{m['wake_mpv']:10.1f}  <= 40")
        print(f"{'wake-ups per second idle, no file':44} {m['wake_idle']:10.1f} {'':>10} "
              f"{'':>10}  <= 12")
        print(f"{'resident memory while playing (MiB)':44} {m['rss']:10.1f} {'':>10} "
              f"{m['rss_mpv']:10.1f}  <= 0.6x mpv")
        print(f"{'start-up to window mapped on Xvfb (ms)':44} {m['start']:10.1f} "
              f"{m['start_floor']:10.1f} {'':>10}  <= 1.3x floor")
        print(f"{'repeat gap (ms of silence)':44} {m['gap']:10.1f} {'':>10} {'':>10}  < 30")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
