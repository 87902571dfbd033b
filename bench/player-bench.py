#!/usr/bin/env python3
"""Whole-player benchmark: the real binary on Xvfb with openbox, a file opened through the
real dialog, the display scrolling as a user sees it; beside it, in the same rounds, the
floors it is measured against (mpg123 decoding into a rate-limited pipe, `mpg123 -t`, a
minimal Qt window, and a bare xcb program that pays only the 100 ms timer and one copy a
tick: the least any program can pay for the display tick on the machine) and, when installed, players people use (mpv, Audacious).

    bench/player-bench.py [--rounds N] [--seconds S] [--offscreen] [--no-compare]
                          [--only tick]

Builds a release binary into build/bench, makes its own input (a 3-minute 192 kb/s stereo
file of music-like content) and prints one table of medians; a ratio is the median of the
ratios taken within each round, so a machine busy with other work affects both sides.
--offscreen plays through the benchmark driver on Qt's offscreen platform instead (no X
server; handy under a profiler). --only tick measures playback alone (CPU, the decode
thread, the UI thread per tick, wake-ups) against its floors, for quick rounds while working
on the display tick."""
import argparse
import array
import ctypes
import ctypes.util
import glob
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "bench")
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import harness as h  # noqa: E402

AUDIO_SECONDS = 180
TICKS_PER_SECOND = 10
PCM_BYTES_PER_SECOND = 44100 * 2 * 2  # what mpg123 -s writes: 16-bit stereo


def run(*cmd, **kw):
    subprocess.run(cmd, check=True, **kw)


def build():
    run("cmake", "-S", ROOT, "-B", BUILD, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
        "-DMELODECK_BENCH=ON", "-DMELODECK_TESTS=OFF", stdout=subprocess.DEVNULL)
    run("cmake", "--build", BUILD, "--parallel", "4", "--target", "melodeck", "melodeck_bench_driver",
        "melodeck_minimal_window", "melodeck_xcb_tick_floor", stdout=subprocess.DEVNULL)


def make_input(folder):
    wav = os.path.join(folder, "music.wav")
    mp3 = os.path.join(folder, "music.mp3")
    # Two sweeping voices, a pulse and some noise: enough spectral content to keep the
    # decoder as busy as real music does.
    run("sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", str(AUDIO_SECONDS),
        "sine", "110-880", "sine", "165-1320", "tremolo", "3", "60", "gain", "-6")
    noisy = os.path.join(folder, "noise.wav")
    run("sox", "-n", "-r", "44100", "-c", "2", "-b", "16", noisy, "synth", str(AUDIO_SECONDS),
        "pinknoise", "gain", "-24")
    mixed = os.path.join(folder, "mixed.wav")
    run("sox", "-m", wav, noisy, mixed)
    run("lame", "--quiet", "-b", "192", mixed, mp3)
    short_wav = os.path.join(folder, "loop.wav")
    run("sox", "-n", "-r", "44100", "-c", "2", "-b", "16", short_wav, "synth", "1",
        "sine", "440", "gain", "-3")
    loop = os.path.join(folder, "loop.mp3")
    run("lame", "--quiet", "-b", "128", short_wav, loop)
    for name in (wav, noisy, mixed, short_wav):
        os.remove(name)
    return mp3, loop


# Reading a process from outside ------------------------------------------------------------

def threads(pid):
    """{tid: (name, cpu seconds, voluntary switches)} of a running process: a thread that
    sleeps and is woken switches voluntarily; preemption on a busy machine is not counted."""
    result = {}
    for task in glob.glob(f"/proc/{pid}/task/*"):
        try:
            with open(task + "/comm") as f:
                name = f.read().strip()
            with open(task + "/schedstat") as f:
                cpu = int(f.read().split()[0]) / 1e9
            switches = 0
            with open(task + "/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches"):
                        switches += int(line.split()[1])
        except (OSError, ValueError, IndexError):
            continue
        result[int(os.path.basename(task))] = (name, cpu, switches)
    return result


class Window:
    """The change of a process's threads between two samples."""

    def __init__(self, pid, before, after, seconds):
        self.pid = pid
        self.seconds = seconds
        self.cpu = {}
        self.switches = {}
        self.names = {}
        for tid, (name, cpu, switches) in after.items():
            _, cpu0, switches0 = before.get(tid, (name, 0.0, 0))
            self.cpu[tid] = cpu - cpu0
            self.switches[tid] = switches - switches0
            self.names[tid] = name
        # Threads that ended in between: what they did before the end is lost; count 0.

    def total_cpu(self):
        return sum(self.cpu.values())

    def wakeups_per_s(self, tids=None):
        tids = self.switches.keys() if tids is None else tids
        return sum(self.switches.get(t, 0) for t in tids) / self.seconds

    def tids(self, prefix):
        return [t for t, n in self.names.items() if n.startswith(prefix)]

    def decoder_tid(self):
        """The decode thread: by its name, else the busiest unnamed worker thread."""
        named = self.tids("decode")
        if named:
            return named[0]
        workers = [t for t, n in self.names.items() if t != self.pid and n == self.names[self.pid]]
        return max(workers, key=lambda t: self.cpu[t], default=None)


def measure(pid, seconds):
    before = threads(pid)
    time.sleep(seconds)
    return Window(pid, before, threads(pid), seconds)


def memory(pid):
    """(resident MiB, anonymous MiB) from smaps_rollup: the anonymous pages (heap, stacks,
    written library data) are the process's own whatever else runs; a library's clean
    pages count as private only while no other process maps them."""
    values = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2 and parts[0].endswith(":") and parts[1].isdigit():
                values[parts[0][:-1]] = int(parts[1]) / 1024
    return values.get("Rss", 0.0), values.get("Anonymous", 0.0)


def stop(proc):
    if proc.poll() is not None:
        return
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


# Start-up: exec to the first window mapped, seen as the X server reports it ------------

class MapWatcher:
    """Reports the first window mapped on the root (a top-level window without a window
    manager, the manager's frame with one) after arm()."""

    MAP_NOTIFY = 19
    SUBSTRUCTURE_NOTIFY_MASK = 1 << 19

    def __init__(self, display):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        self.x.XPending.argtypes = [ctypes.c_void_p]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open " + display)
        root = self.x.XDefaultRootWindow(self.display)
        self.x.XSelectInput(self.display, root, self.SUBSTRUCTURE_NOTIFY_MASK)
        self.x.XFlush(self.display)
        self.fd = self.x.XConnectionNumber(self.display)
        self.event = ctypes.create_string_buffer(192)

    def drain(self):
        while self.x.XPending(self.display):
            self.x.XNextEvent(self.display, self.event)

    def wait_map(self, timeout):
        deadline = time.perf_counter() + timeout
        while True:
            while self.x.XPending(self.display):
                self.x.XNextEvent(self.display, self.event)
                if ctypes.c_int.from_buffer(self.event).value == self.MAP_NOTIFY:
                    return time.perf_counter()
            remaining = deadline - time.perf_counter()
            if remaining <= 0:
                return None
            select.select([self.fd], [], [], remaining)


def start_up_ms(session, watcher, argv, env, folder):
    watcher.drain()
    started = time.perf_counter()
    proc = subprocess.Popen(argv, env=env, cwd=folder, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        mapped = watcher.wait_map(20)
        return (mapped - started) * 1000 if mapped else float("nan")
    finally:
        stop(proc)
        # Let the window manager finish with the old window before the next start.
        time.sleep(0.3)
        watcher.drain()


# The measured programs -------------------------------------------------------------------

def floor_pipe(mp3, warmup, seconds):
    """mpg123 decoding at the pace of playback into a pipe: its CPU ms per audio second."""
    decoder = subprocess.Popen(["mpg123", "-q", "-s", mp3], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    pace = subprocess.Popen(["pv", "-q", "-L", str(PCM_BYTES_PER_SECOND)], stdin=decoder.stdout,
                            stdout=subprocess.DEVNULL)
    decoder.stdout.close()
    try:
        time.sleep(warmup)
        window = measure(decoder.pid, seconds)
        return window.total_cpu() / seconds * 1000, window.wakeups_per_s()
    finally:
        stop(pace)
        stop(decoder)


def floor_decode(mp3):
    """`mpg123 -t`: decoding alone, CPU ms per audio second."""
    proc = subprocess.Popen(["mpg123", "-q", "-t", mp3], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(proc.pid, 0)
    return (usage.ru_utime + usage.ru_stime) / AUDIO_SECONDS * 1000


def player_env(folder):
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    return {"XDG_RUNTIME_DIR": runtime, "XDG_CONFIG_HOME": os.path.join(folder, "config"),
            "SDL_AUDIODRIVER": "dummy"}


def play_in_gui(session, binary, mp3, warmup, seconds, figures, quiet_states=True):
    player = h.Player(session, binary=binary).start()
    try:
        player.window()
        time.sleep(1)
        _, anon_before = memory(player.pid)
        player.click_control(h.LOGO)
        dialog = player.wait_for_window("^Otevřít soubor MP3$")
        session.activate(dialog)
        session.type_text(mp3)
        session.key("Return")
        h.wait_until(lambda: not session.is_viewable(dialog), message="the dialog to close")
        time.sleep(warmup)
        _, anon_start = memory(player.pid)
        window = measure(player.pid, seconds)
        rss, anon_end = memory(player.pid)
        playing(window, seconds, figures)
        figures["rss"] = rss
        figures["anon_dialog"] = anon_start - anon_before
        figures["anon_growth"] = anon_end - anon_start
        if not quiet_states:
            return
        # Paused or stopped, the device's thread is held after a few seconds and the device
        # closed after ten: measured in between.
        for button, key in (("pause", "device_paused"), ("stop", "device_stopped")):
            player.click_control(h.BUTTONS[button])
            time.sleep(5)
            quiet = measure(player.pid, 4)
            figures[key] = quiet.wakeups_per_s(quiet.tids("SDLAudio"))
    finally:
        player.stop()
        session.players.clear()


def play_offscreen(driver, mp3, warmup, seconds, figures):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", SDL_AUDIODRIVER="dummy")
    proc = subprocess.Popen([driver, mp3, str(warmup + seconds + 5)], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(warmup)
        window = measure(proc.pid, seconds)
        figures["rss"], _ = memory(proc.pid)
        playing(window, seconds, figures)
    finally:
        stop(proc)


def playing(window, seconds, figures):
    figures["cpu"] = window.total_cpu() / seconds * 1000
    decoder = window.decoder_tid()
    figures["decode"] = (window.cpu.get(decoder, 0.0) / seconds * 1000) if decoder else float("nan")
    figures["tick_us"] = window.cpu[window.pid] / (seconds * TICKS_PER_SECOND) * 1e6
    figures["wake_play"] = window.wakeups_per_s()
    figures["wake_ui"] = window.wakeups_per_s([window.pid])


def tick_floor(session, minimal, seconds):
    """The minimal window moving a line in a 164 x 15 box every 100 ms: UI thread CPU per
    tick (us) and wake-ups per second of the toolkit alone."""
    proc = session.spawn("tick-floor", [minimal, "--scroll"])
    try:
        time.sleep(2)
        window = measure(proc.pid, seconds)
        return window.cpu[proc.pid] / (seconds * TICKS_PER_SECOND) * 1e6, window.wakeups_per_s()
    finally:
        stop(proc)


def xcb_tick_floor(session, program, seconds, *flags):
    """A program without a toolkit doing only the tick: one copy of a server-side strip every
    100 ms (or, with --no-draw, only the wake-up). UI thread CPU per tick (us)."""
    proc = session.spawn("xcb-tick-floor", [program, *flags])
    try:
        time.sleep(2)
        window = measure(proc.pid, seconds)
        return window.cpu[proc.pid] / (seconds * TICKS_PER_SECOND) * 1e6
    finally:
        stop(proc)


def idle_wakeups(session, binary, seconds):
    player = h.Player(session, binary=binary).start()
    try:
        player.window()
        time.sleep(2)
        return measure(player.pid, seconds).wakeups_per_s()
    finally:
        player.stop()
        session.players.clear()


def mpv_playing(mp3, warmup, seconds):
    return other_player_playing(
        ["mpv", "--no-config", "--no-video", "--ao=null", "--really-quiet", mp3], None, warmup,
        seconds)


def other_player_playing(command, env, warmup, seconds):
    """CPU per audio second (ms), wake-ups per second and RSS of another player as it plays."""
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        time.sleep(warmup)
        window = measure(proc.pid, seconds)
        rss, _ = memory(proc.pid)
        return window.total_cpu() / seconds * 1000, window.wakeups_per_s(), rss
    finally:
        stop(proc)


AUDACIOUS_PLUGINS = {"output": "sdlout.so", "iface": "skins-qt.so"}


def audacious_home(folder, session):
    """A configuration in which Audacious plays through SDL (so SDL's dummy driver takes
    the audio) and shows its skinned interface."""
    home = os.path.join(folder, "audacious")
    env = session.env({"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config")})
    registry = os.path.join(home, "config", "audacious", "plugin-registry")
    if not os.path.exists(registry):
        first = subprocess.Popen(["audacious", "--headless"], env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        # It writes its plugin registry as it ends.
        time.sleep(2)
        stop(first)
    with open(registry) as f:
        lines = f.read().splitlines()
    kind = path = None
    for i, line in enumerate(lines):
        word = line.split(" ", 1)
        if word[0] in ("output", "iface") and len(word) == 2 and word[1].startswith("/"):
            kind, path = word[0], word[1]
        elif line.startswith("enabled ") and kind:
            lines[i] = "enabled " + ("1" if path.endswith("/" + AUDACIOUS_PLUGINS[kind]) else "0")
            kind = None
        elif word[0] not in ("stamp", "version", "flags", "name", "domain", "priority", "about",
                             "config", "enabled"):
            kind = None
    with open(registry, "w") as f:
        f.write("\n".join(lines) + "\n")
    return dict(env, SDL_AUDIODRIVER="dummy")


def audacious_playing(env, mp3, warmup, seconds):
    return other_player_playing(["audacious", mp3], env, warmup, seconds)


def repeat_gap_ms(driver, loop, folder):
    out = os.path.join(folder, "repeat.raw")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", SDL_AUDIODRIVER="disk",
               SDL_DISKAUDIOFILE=out)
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


# The table -----------------------------------------------------------------------------------

def median(values):
    values = [v for v in values if v == v]
    return statistics.median(values) if values else float("nan")


def ratio(rows, key, floor):
    return median([a / b for a, b in zip(rows[key], rows[floor]) if b])


def fmt(value, digits=1):
    return "-" if value is None or value != value else f"{value:.{digits}f}"


def print_table(rows, args):
    m = {k: median(v) for k, v in rows.items()}
    mode = "offscreen driver" if args.offscreen else "Xvfb + openbox, file opened in the dialog"
    print(f"medians of {args.rounds} rounds, {args.seconds} s of steady playback each ({mode}); "
          f"{os.cpu_count()} cores, load {os.getloadavg()[0]:.1f} at the end")
    table = [("measure", "Melodeck", "floor", "ratio", "target", "mpv", "Audacious")]

    def row(name, key, floor=None, target="", digits=1, floor_digits=None, compare=("", "")):
        if key not in rows:
            return
        ratio_text = fmt(ratio(rows, key, floor), 2) + "x" if floor else ""
        floor_text = fmt(m[floor], floor_digits or digits) if floor else ""
        table.append((name, fmt(m.get(key), digits), floor_text, ratio_text, target,
                      fmt(m.get(compare[0]), digits) if compare[0] in m else "",
                      fmt(m.get(compare[1]), digits) if compare[1] in m else ""))

    row("CPU per audio second, playing (ms) / mpg123 -s | pv", "cpu", "pipe", "<= 1.2x", 2,
        compare=("mpv_cpu", "aud_cpu"))
    row("decode thread per audio second (ms) / mpg123 -t", "decode", "decode_floor", "<= 1.3x", 2)
    row("UI thread CPU per display tick (us) / minimal window scrolling", "tick_us",
        None if args.offscreen else "tick_floor", "<= 50", 1)
    row("  the same / bare xcb program: timer and one copy a tick", "tick_us",
        None if args.offscreen else "tick_xcb", "", 1)
    row("  the same / bare xcb program: timer alone", "tick_us",
        None if args.offscreen else "tick_xcb_timer", "", 1)
    row("wake-ups per second, playing / mpg123 -s | pv", "wake_play", "wake_pipe", "<= 25",
        compare=("mpv_wake", "aud_wake"))
    row("  of them the UI thread's", "wake_ui")
    if not args.offscreen:
        row("wake-ups per second, idle, no file / minimal window scrolling", "wake_idle",
            "wake_tick_floor", "<= 11")
        row("audio-device wake-ups per second, paused 5-9 s", "device_paused", None, "0")
        row("audio-device wake-ups per second, stopped 5-9 s", "device_stopped", None, "0")
    row("resident memory playing (MiB)", "rss", None, "<= 40", compare=("mpv_rss", "aud_rss"))
    if not args.offscreen:
        row("anonymous memory added by the dialog (MiB)", "anon_dialog", None, "", 2)
        row(f"anonymous memory growth over {args.seconds} s playing (MiB)", "anon_growth",
            None, "0", 2)
        row("start-up, exec to window mapped (ms) / minimal Qt window", "start", "start_floor",
            "<= 1.2x", compare=("", "aud_start"))
        # Plain, the minimal window loads its font only at its first paint, after the map; the
        # player sizes its labels to their text before it shows the window, so it pays the
        # font before the map. This floor pays it there too.
        row("start-up / minimal Qt window measuring its text before the map", "start",
            "start_floor_measured", "<= 1.2x")
        if "aud_start" in m and "start" in m:
            table.append(("start-up / Audacious", "", "", fmt(ratio(rows, "start", "aud_start"), 2)
                          + "x", "< 0.6x", "", ""))
    row("repeat gap (ms of silence)", "gap", None, "< 30")
    widths = [max(len(r[i]) for r in table) for i in range(len(table[0]))]
    for r in table:
        print("  ".join(c.ljust(w) if i == 0 else c.rjust(w) for i, (c, w) in
                        enumerate(zip(r, widths))).rstrip())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=int, default=30)
    parser.add_argument("--offscreen", action="store_true")
    parser.add_argument("--no-compare", action="store_true", help="leave out mpv and Audacious")
    parser.add_argument("--only", choices=["tick"], help="playback figures only")
    args = parser.parse_args()
    tick_only = args.only == "tick"
    build()
    binary = os.path.join(BUILD, "melodeck")
    driver = os.path.join(BUILD, "bench", "melodeck_bench_driver")
    minimal = os.path.join(BUILD, "bench", "melodeck_minimal_window")
    xcb_floor = os.path.join(BUILD, "bench", "melodeck_xcb_tick_floor")
    folder = tempfile.mkdtemp(prefix="melodeck-bench-")
    warmup = 3
    have_mpv = shutil.which("mpv") and not args.no_compare and not tick_only
    have_audacious = shutil.which("audacious") and not args.no_compare and not tick_only
    rows = {}

    def add(key, value):
        rows.setdefault(key, []).append(value)

    try:
        mp3, loop = make_input(folder)
        with h.Session() as session:
            watcher = None if args.offscreen else MapWatcher(session.display)
            aud_env = audacious_home(folder, session) if have_audacious else None
            for _ in range(args.rounds):
                cpu, wake = floor_pipe(mp3, warmup, args.seconds)
                add("pipe", cpu)
                add("wake_pipe", wake)
                add("decode_floor", floor_decode(mp3))
                figures = {}
                if args.offscreen:
                    play_offscreen(driver, mp3, warmup, args.seconds, figures)
                else:
                    play_in_gui(session, binary, mp3, warmup, args.seconds, figures,
                                quiet_states=not tick_only)
                    tick, wake = tick_floor(session, minimal, 10)
                    add("tick_floor", tick)
                    add("wake_tick_floor", wake)
                    add("tick_xcb", xcb_tick_floor(session, xcb_floor, 10))
                    add("tick_xcb_timer", xcb_tick_floor(session, xcb_floor, 10, "--no-draw"))
                if not args.offscreen and not tick_only:
                    add("wake_idle", idle_wakeups(session, binary, 10))
                    player = os.path.join(folder, "start")
                    os.makedirs(player, exist_ok=True)
                    add("start", start_up_ms(session, watcher, [binary],
                                             session.env(player_env(player)), player))
                    add("start_floor", start_up_ms(session, watcher, [minimal], session.env(),
                                                   folder))
                    add("start_floor_measured",
                        start_up_ms(session, watcher, [minimal, "--measure"], session.env(),
                                    folder))
                    if have_audacious:
                        add("aud_start", start_up_ms(session, watcher, ["audacious"], aud_env,
                                                     folder))
                for key, value in figures.items():
                    add(key, value)
                if have_mpv:
                    cpu, wake, rss = mpv_playing(mp3, warmup, args.seconds)
                    add("mpv_cpu", cpu)
                    add("mpv_wake", wake)
                    add("mpv_rss", rss)
                if have_audacious and not args.offscreen:
                    cpu, wake, rss = audacious_playing(aud_env, mp3, warmup, args.seconds)
                    add("aud_cpu", cpu)
                    add("aud_wake", wake)
                    add("aud_rss", rss)
                if not tick_only:
                    add("gap", repeat_gap_ms(driver, loop, folder))
        print_table(rows, args)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
