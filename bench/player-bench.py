#!/usr/bin/env python3
"""Whole-player benchmark: the real binary on Xvfb with openbox, files opened through the
real dialog, the display scrolling as a user sees it, and beside it, in the same rounds, the
floors it is measured against and the players people use.

    bench/player-bench.py [--rounds N] [--seconds S] [--quick] [--load] [--no-compare]
                          [--only tick|dialog|loop|open] [--offscreen]

Floors: `mpg123 -t` (decoding alone), mpg123 decoding into a pipe paced by pv (a player
without a window), a bare xcb program that pays only the 100 ms timer and one copy of a strip
a tick (the least any program can pay for the display tick; with --no-draw the timer alone),
a minimal Qt window scrolling a line (the toolkit's tick) and one whose 100 ms timer does
nothing (what the toolkit's event loop pays a tick before anything is drawn), SDL's dummy
device in the player's format and period fed silence (what keeping a device playing costs,
which the decode floor lacks), the minimal Qt window with a label
(memory, start-up) and the same measuring its text before the map (warm start-up).
Peers, when installed (scripts/install-deps.sh bench): Audacious and qmmp, each with its skinned
interface, and mpv.

Rows: the player playing visible, minimised and fully covered by another window (UI thread
CPU per display tick and wake-ups), and visible with every change painted by Qt
(MELODECK_NO_SERVER_DRAWING=1) beside the drawing on the X server (the UI thread and the X
server per tick); the whole player against the sum of the floors; the time
from Return in the open dialog to the first sound SDL's disk driver writes, cold and warm,
over a set of files the benchmark makes into build/bench/cache (small files, a 3-minute one,
a 10-hour CBR file and a 10-hour VBR file, both without a Xing frame); the silence at the
repeat point in the disk driver's output against the file's own; memory; start-up cold and
warm; the open dialog on a folder of 50 000 files (its longest stall of the UI thread).

A ratio is the median of the ratios taken within each round, so a machine busy with other
work affects both sides. --load runs everything beside `stress-ng --cpu N-1` (all cores but
one), which the benchmark starts and ends. --quick is one short round. --only tick measures
playback alone (the three window states and the floors), --only dialog the open dialog,
--only loop the silence at the repeat point, --only open Return in the open dialog to the first
sound, --only soak the memory over --minutes (60) of a 3-second file looped, window visible,
the media controls polled 20 times a second and the window moved every second, and the time
the player then takes to quit.
--offscreen plays on Qt's offscreen platform (no X server; handy under a profiler)."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "bench")
CACHE = os.path.join(BUILD, "cache")
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "bench"))
import harness as h  # noqa: E402
from playerbench import media, peers, procs, xwin  # noqa: E402

TICKS_PER_SECOND = 10
PCM_BYTES_PER_SECOND = 44100 * 2 * 2  # what mpg123 -s writes: 16-bit stereo
DIALOG = "^Otevřít soubor MP3$"
FIRST_SOUND_FILES = ["cbr-xing-3s.mp3", "vbr-noxing-3s.mp3", "music-3min.mp3", "cbr-10h.mp3",
                     "vbr-noxing-10h.mp3"]
LOOP_FILES = ["cbr-xing-3s.mp3", "cbr-noxing-3s.mp3", "vbr-xing-3s.mp3", "vbr-noxing-3s.mp3"]
DIALOG_FOLDER_FILES = 50_000
TARGETS = ["melodeck", "melodeck_minimal_window", "melodeck_xcb_tick_floor",
           "melodeck_dialog_stall", "melodeck_bench_driver", "melodeck_sdl_device_floor"]


def build():
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DMELODECK_BENCH=ON", "-DMELODECK_TESTS=OFF"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "--parallel", "4", "--target", *TARGETS],
                   check=True, stdout=subprocess.DEVNULL)


def program(name):
    return os.path.join(BUILD, "bench", name)


def player_env(folder):
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    return {"XDG_RUNTIME_DIR": runtime, "XDG_CONFIG_HOME": os.path.join(folder, "config"),
            "SDL_AUDIODRIVER": "dummy"}


class Bench:
    def __init__(self, args, folder):
        self.args = args
        self.folder = folder
        self.rows = {}
        self.notes = []
        self.dialog_stalls = []  # per round, the dialog's gaps over 50 ms as length@end
        self.loop_gains = set()  # the player's gain as its loop outputs show it
        self.binary = os.path.join(BUILD, "melodeck")
        self.session = None
        self.x = None
        compare = not args.no_compare and args.only is None and not args.offscreen
        self.have_mpv = compare and peers.available("mpv")
        self.have_audacious = compare and peers.available("audacious")
        self.have_qmmp = compare and peers.qmmp_possible()
        self.seconds = args.seconds
        # Minimised, covered and the floors: shorter windows of the same steady state.
        self.state_seconds = max(4, args.seconds * 2 // 3)

    def add(self, key, value):
        self.rows.setdefault(key, []).append(value)

    def add_all(self, prefix, figures):
        for key, value in figures.items():
            self.add(prefix + key, value)

    # Floors ------------------------------------------------------------------------------

    def pipe_floor(self, mp3):
        """mpg123 decoding at the pace of playback into a pipe: CPU ms per audio second."""
        decoder = subprocess.Popen(["mpg123", "-q", "-s", mp3], stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL)
        pace = subprocess.Popen(["pv", "-q", "-L", str(PCM_BYTES_PER_SECOND)],
                                stdin=decoder.stdout, stdout=subprocess.DEVNULL)
        decoder.stdout.close()
        try:
            time.sleep(3)
            window = procs.measure(decoder.pid, self.seconds)
            self.add("pipe", window.total_ms_per_s())
            self.add("wake_pipe", window.wakeups_per_s())
        finally:
            procs.stop(pace)
            procs.stop(decoder)

    def decode_floor(self, mp3):
        """`mpg123 -t`: decoding alone, CPU ms per audio second."""
        proc = subprocess.Popen(["mpg123", "-q", "-t", mp3], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        _, _, usage = os.wait4(proc.pid, 0)
        self.add("decode_floor", (usage.ru_utime + usage.ru_stime) / media.MUSIC_SECONDS * 1000)

    def ui_floor(self, name, argv):
        """UI thread CPU per tick (us) and wake-ups per second of a floor program."""
        proc = self.session.spawn(name, argv)
        try:
            time.sleep(2)
            window = procs.measure(proc.pid, self.state_seconds)
            return window.ui_us_per_tick(), window.wakeups_per_s(), procs.memory(proc.pid)[0]
        finally:
            procs.stop(proc)

    def floors(self, mp3):
        self.pipe_floor(mp3)
        self.decode_floor(mp3)
        if self.args.offscreen:
            return
        xcb = program("melodeck_xcb_tick_floor")
        self.add("tick_xcb", self.ui_floor("xcb-tick-floor", [xcb])[0])
        self.add("tick_xcb_timer", self.ui_floor("xcb-tick-floor", [xcb, "--no-draw"])[0])
        tick, wake, _ = self.ui_floor("tick-floor", [program("melodeck_minimal_window"),
                                                     "--scroll"])
        self.add("tick_floor", tick)
        self.add("wake_tick_floor", wake)
        self.add("tick_qt_timer", self.ui_floor("qt-timer-floor",
                                                [program("melodeck_minimal_window"),
                                                 "--timer"])[0])
        self.device_floor()
        # The whole player's floor: decoding alone plus the bare tick, per second; and the
        # same with a bare audio device of the player's period, which the other two lack.
        self.add("floors_sum", self.rows["decode_floor"][-1] +
                 self.rows["tick_xcb"][-1] * TICKS_PER_SECOND / 1000)
        self.add("floors_sum_device", self.rows["floors_sum"][-1] +
                 self.rows["dev_floor"][-1])
        # The tick's floor: what Qt's own 100 ms timer costs with an empty slot, plus the
        # bare copy of a strip (the bare xcb tick less its timer).
        self.add("tick_qt_copy", self.rows["tick_qt_timer"][-1] +
                 self.rows["tick_xcb"][-1] - self.rows["tick_xcb_timer"][-1])
        if self.args.only is None:
            proc = self.session.spawn("minimal", [program("melodeck_minimal_window")])
            try:
                h.wait_until(lambda: self.session.find_windows(name="^Minimal Qt window$"),
                             message="the minimal window")
                time.sleep(1)
                self.add("rss_floor", procs.memory(proc.pid)[0])
            finally:
                procs.stop(proc)

    def device_floor(self):
        """SDL's device in the player's format and period, fed silence: CPU ms per second."""
        env = dict(os.environ, SDL_AUDIODRIVER="dummy")
        proc = subprocess.Popen([program("melodeck_sdl_device_floor")], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(2)
            window = procs.measure(proc.pid, self.state_seconds)
            self.add("dev_floor", window.total_ms_per_s())
            self.add("wake_dev_floor", window.wakeups_per_s())
        finally:
            procs.stop(proc)

    # Window states -----------------------------------------------------------------------

    def states(self, pid, window, prefix):
        """The process measured with its window visible, minimised and covered."""
        session = self.session
        server_before = procs.threads(session.xvfb.pid)
        visible = procs.measure(pid, self.seconds)
        figures = {"x_tick_vis": server_us_per_tick(server_before, session, self.seconds)}
        figures |= {"cpu": visible.total_ms_per_s(), "tick_vis": visible.ui_us_per_tick(),
                   "wake_ui_vis": visible.ui_wakeups_per_s(), "wake": visible.wakeups_per_s(),
                   "decode": visible.decoder_ms_per_s(),
                   "wake_dev": visible.wakeups_per_s(visible.tids("SDLAudio")),
                   "dev": visible.ms_per_s(visible.tids("SDLAudio")),
                   "rss": procs.memory(pid)[0]}
        session.xdotool("windowminimize", window, check=False)
        h.wait_until(lambda: not session.is_viewable(window), message="the window minimised")
        time.sleep(1)
        hidden = procs.measure(pid, self.state_seconds)
        figures["tick_min"] = hidden.ui_us_per_tick()
        figures["wake_ui_min"] = hidden.ui_wakeups_per_s()
        session.xdotool("windowactivate", window, check=False)
        h.wait_until(lambda: session.is_viewable(window), message="the window back")
        time.sleep(1)
        x, y, w, hh = session.geometry(window)
        cover = self.x.cover(max(0, x - 20), max(0, y - 40), w + 40, hh + 60)
        try:
            time.sleep(1)
            covered = procs.measure(pid, self.state_seconds)
        finally:
            self.x.uncover(cover)
        figures["tick_cov"] = covered.ui_us_per_tick()
        figures["wake_ui_cov"] = covered.ui_wakeups_per_s()
        self.add_all(prefix, figures)

    def player_playing(self, mp3):
        session = self.session
        player = h.Player(session, binary=self.binary).start()
        try:
            window = player.window()
            time.sleep(1)
            _, anon_before = procs.memory(player.pid)
            player.click_control(h.LOGO)
            dialog = player.wait_for_window(DIALOG)
            session.activate(dialog)
            session.type_text(mp3)
            session.key("Return")
            h.wait_until(lambda: not session.is_viewable(dialog), message="the dialog to close")
            time.sleep(3)
            _, anon_start = procs.memory(player.pid)
            self.states(player.pid, window, "")
            _, anon_end = procs.memory(player.pid)
            self.add("anon_dialog", anon_start - anon_before)
            self.add("anon_growth", anon_end - anon_start)
            if self.args.only is not None:
                return
            # Paused or stopped, the device's thread is held after a few seconds and the
            # device closed after ten: measured in between.
            for button, key in (("pause", "device_paused"), ("stop", "device_stopped")):
                player.click_control(h.BUTTONS[button])
                time.sleep(5)
                quiet = procs.measure(player.pid, 3)
                self.add(key, quiet.wakeups_per_s(quiet.tids("SDLAudio")))
        finally:
            player.stop()

    def player_painted_by_qt(self, mp3):
        """The same playback with every change painted by Qt (MELODECK_NO_SERVER_DRAWING): the
        UI thread and the X server per display tick, visible."""
        player = h.Player(self.session, binary=self.binary,
                          env={"MELODECK_NO_SERVER_DRAWING": "1"}).start(args=[mp3])
        try:
            player.window()
            time.sleep(3)
            server_before = procs.threads(self.session.xvfb.pid)
            visible = procs.measure(player.pid, self.seconds)
            self.add("x_tick_qt_paint", server_us_per_tick(server_before, self.session,
                                                           self.seconds))
            self.add("tick_qt_paint", visible.ui_us_per_tick())
        finally:
            player.stop()

    def player_offscreen(self, mp3):
        folder = os.path.join(self.folder, "offscreen")
        os.makedirs(folder, exist_ok=True)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", **player_env(folder))
        proc = subprocess.Popen([self.binary, mp3], env=env, cwd=folder,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(3)
            window = procs.measure(proc.pid, self.seconds)
            self.add("cpu", window.total_ms_per_s())
            self.add("decode", window.decoder_ms_per_s())
            self.add("tick_vis", window.ui_us_per_tick())
            self.add("wake", window.wakeups_per_s())
            self.add("wake_ui_vis", window.ui_wakeups_per_s())
            self.add("rss", procs.memory(proc.pid)[0])
        finally:
            procs.stop(proc)

    def peer_playing(self, prefix, argv, env, title):
        proc = self.session.spawn(prefix, argv, env=env)
        try:
            window = h.wait_until(lambda: self.session.find_windows(name=title, pid=proc.pid),
                                  message=f"{prefix}'s window")[0]
            time.sleep(3)
            self.states(proc.pid, window, prefix + "_")
        finally:
            procs.stop(proc)

    def peers_playing(self, mp3):
        if self.have_mpv:
            proc = subprocess.Popen(peers.mpv_command(mp3), stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            try:
                time.sleep(3)
                window = procs.measure(proc.pid, self.seconds)
                self.add("mpv_cpu", window.total_ms_per_s())
                self.add("mpv_wake", window.wakeups_per_s())
                self.add("mpv_rss", procs.memory(proc.pid)[0])
            finally:
                procs.stop(proc)
        if self.have_audacious:
            self.peer_playing("aud", peers.audacious_command([mp3]), self.aud_env, "Audacious")
        if self.have_qmmp:
            # Its title is the track's; its playlist and equalizer windows are hidden.
            self.peer_playing("qmmp", peers.qmmp_command(self.qmmp_home, [mp3]), self.qmmp_env,
                              ".+")

    def idle(self):
        player = h.Player(self.session, binary=self.binary).start()
        try:
            player.window()
            time.sleep(2)
            self.add("wake_idle", procs.measure(player.pid, self.state_seconds).wakeups_per_s())
        finally:
            player.stop()

    # Start-up: exec to the first window mapped, as the X server reports it ---------------

    def start_up_ms(self, argv, env, cwd, cold=False):
        if cold:
            media.drop_file_cache(argv[0] if os.path.isabs(argv[0]) else shutil.which(argv[0]))
        self.x.drain()
        started = time.perf_counter()
        proc = subprocess.Popen(argv, env=env, cwd=cwd, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            mapped = self.x.wait_map(20)
            return (mapped - started) * 1000 if mapped else float("nan")
        finally:
            procs.stop(proc)
            # Let the window manager finish with the old window before the next start.
            time.sleep(0.3)
            self.x.drain()

    def start_ups(self):
        session = self.session
        home = os.path.join(self.folder, "start")
        os.makedirs(home, exist_ok=True)
        env = session.env(player_env(home))
        minimal = program("melodeck_minimal_window")
        self.add("start", self.start_up_ms([self.binary], env, home))
        self.add("start_floor", self.start_up_ms([minimal], session.env(), self.folder))
        self.add("start_floor_measured",
                 self.start_up_ms([minimal, "--measure"], session.env(), self.folder))
        if self.have_audacious:
            self.add("aud_start", self.start_up_ms(peers.audacious_command(), self.aud_env,
                                                   self.folder))
        if self.have_qmmp:
            self.add("qmmp_start", self.start_up_ms(peers.qmmp_command(self.qmmp_home),
                                                    self.qmmp_env, self.folder))
        if media.can_drop_caches():
            self.add("start_cold", self.start_up_ms([self.binary], env, home, cold=True))
            if self.have_audacious:
                self.add("aud_start_cold", self.start_up_ms(peers.audacious_command(),
                                                            self.aud_env, self.folder, cold=True))

    # Open to first sound, through the dialog -----------------------------------------------

    def first_sound_ms(self, path, cold):
        session = self.session
        out = os.path.join(self.folder, "first-sound.raw")
        if os.path.exists(out):
            os.remove(out)
        player = h.Player(session, binary=self.binary, audio_file=out).start()
        try:
            player.window()
            player.click_control(h.LOGO)
            dialog = player.wait_for_window(DIALOG)
            session.activate(dialog)
            session.xdotool("type", "--delay", "8", "--clearmodifiers", path)
            time.sleep(0.5)
            if cold:
                media.drop_file_cache(path)
            self.x.drain()
            return media.wait_first_sound(out, self.x.press_return())
        finally:
            player.stop()

    def first_sounds(self, files):
        for name in FIRST_SOUND_FILES:
            self.add(f"first_{name}_warm", self.first_sound_ms(files[name], cold=False))
            self.add(f"first_{name}_cold", self.first_sound_ms(files[name], cold=True))

    # The loop point, from the disk driver's output -----------------------------------------

    def loops(self, files):
        """Each small file played with repeat on, all at once, on Qt's offscreen platform."""
        running = []
        for name in LOOP_FILES:
            folder = os.path.join(self.folder, "loop-" + name)
            os.makedirs(folder, exist_ok=True)
            executable = os.path.join(folder, "melodeck")
            shutil.copy2(self.binary, executable)
            with open(os.path.join(folder, "MP3.ini"), "w") as f:
                f.write("[General]\nRepeat=1\n")
            out = os.path.join(folder, "out.raw")
            if os.path.exists(out):
                os.remove(out)
            env = dict(os.environ, QT_QPA_PLATFORM="offscreen", **player_env(folder))
            env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=out)
            levels = media.decoded_levels(files[name])
            proc = subprocess.Popen([executable, files[name]], env=env, cwd=folder,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            running.append((name, proc, out, levels))
        try:
            for name, proc, out, levels in running:
                # The first pass, the loop and half a second past it.
                wanted = (len(levels) * 2 + media.RATE) * 8
                h.wait_until(lambda: os.path.exists(out) and os.path.getsize(out) > wanted,
                             timeout=40, message=f"{name} to loop")
        finally:
            for _, proc, *_ in running:
                procs.stop(proc)
        for name, _, out, levels in running:
            loop, own, gain = media.loop_silence_ms(out, levels)
            self.add(f"loop_{name}", loop)
            self.add(f"own_{name}", own)
            self.loop_gains.add(f"{gain:.3f}")

    def soak(self, files):
        """A 3-second file looped for --minutes with the window visible, its media controls
        asked for the position 20 times a second (as a panel's applet polls them) and the
        window moved every second: the memory sampled every 30 s, the growth taken from the
        end of the first minute on; then the time from SIGTERM to the end of the process."""
        session = self.session
        player = h.Player(session, binary=self.binary)
        player.write_settings("[General]\nRepeat=1\n")
        player.start(args=[files["cbr-xing-3s.mp3"]])
        asks, moves = 0, 0
        try:
            window = player.window()
            x, y = session.geometry(window)[:2]
            h.wait_until(lambda: "melodeck" in session.x("playerctl", "-l", check=False),
                         message="the player's media controls")
            poll = ["playerctl", "--player=melodeck", "position"]
            env = session.env()
            samples = []
            start = time.monotonic()
            end = start + self.args.minutes * 60
            next_sample = start
            waiting = []
            while True:
                now = time.monotonic()
                if now >= next_sample:
                    samples.append(procs.memory(player.pid))
                    next_sample += 30
                if now >= end:
                    break
                waiting.append(subprocess.Popen(poll, env=env, stdout=subprocess.DEVNULL,
                                                stderr=subprocess.DEVNULL))
                asks += 1
                waiting = [ask for ask in waiting if ask.poll() is None]
                if asks % 20 == 0:
                    moves += 1
                    session.xdotool("windowmove", window, str(x + 20 * (moves % 2)), str(y),
                                    check=False)
                time.sleep(max(0.0, start + asks / 20 - time.monotonic()))
            for ask in waiting:
                ask.wait()
            asked = time.monotonic()
            player.terminate()
            player.wait_exit(60)
            self.add("soak_quit", (time.monotonic() - asked) * 1000)
        finally:
            player.stop()
        settled = samples[min(2, len(samples) - 1)]
        self.add("soak_anon_growth", samples[-1][1] - settled[1])
        self.add("soak_anon_peak", max(a for _, a in samples[2:] or samples) - settled[1])
        self.add("soak_rss_growth", samples[-1][0] - settled[0])
        self.notes.append(f"looped {self.args.minutes} min, {asks} position requests, {moves} "
                          "moves: anonymous MiB every 30 s: " +
                          " ".join(f"{a:.2f}" for _, a in samples))

    # The open dialog on a big folder ---------------------------------------------------------

    def dialog(self):
        folder = media.big_folder(CACHE, DIALOG_FOLDER_FILES)
        result = subprocess.run([program("melodeck_dialog_stall"), folder,
                                 str(DIALOG_FOLDER_FILES)], env=self.session.env(player_env(
                                     os.path.join(self.folder, "dialog"))),
                                capture_output=True, text=True, timeout=120)
        values = {}
        for line in result.stdout.splitlines():
            key, _, value = line.partition(" ")
            values[key] = value
        try:
            self.add("dialog_stall", float(values["longest_gap_ms"]))
            self.add("dialog_first_rows", float(values["first_rows_ms"]))
            self.add("dialog_listed", float(values["listed_ms"]))
            self.add("dialog_rss_open", float(values["rss_open_mib"]) -
                     float(values["rss_before_mib"]))
            self.add("dialog_rss_after", float(values["rss_after_mib"]) -
                     float(values["rss_before_mib"]))
            self.dialog_stalls.append(values.get("stalls_over_50ms") or "none")
        except (KeyError, ValueError):
            self.notes.append("the dialog program failed: " + result.stderr[-300:])

    # A run ----------------------------------------------------------------------------------

    def round(self, files):
        only = self.args.only
        if only == "dialog":
            self.dialog()
            return
        if only == "loop":
            self.loops(files)
            return
        if only == "open":
            self.first_sounds(files)
            return
        if only == "soak":
            self.soak(files)
            return
        mp3 = files["music-3min.mp3"]
        self.floors(mp3)
        if self.args.offscreen:
            self.player_offscreen(mp3)
            return
        self.player_playing(mp3)
        self.player_painted_by_qt(mp3)
        if only == "tick":
            return
        self.peers_playing(mp3)
        self.idle()
        self.start_ups()
        self.first_sounds(files)
        self.loops(files)
        self.dialog()

    def run(self):
        files = media.inputs(CACHE)
        # The soak's media controls need a session bus.
        with h.Session(bus=self.args.only == "soak") as session:
            self.session = session
            self.x = xwin.Display(session.display)
            if self.have_audacious:
                self.aud_env = peers.audacious_env(os.path.join(self.folder, "audacious"),
                                                   session)
            if self.have_qmmp:
                self.qmmp_home = os.path.join(self.folder, "qmmp")
                self.qmmp_env = peers.qmmp_env(self.qmmp_home, session)
            for _ in range(self.args.rounds):
                self.round(files)


# The table -----------------------------------------------------------------------------------

def server_us_per_tick(before, session, seconds):
    """The X server's CPU per display tick since before (its threads sampled then)."""
    after = procs.threads(session.xvfb.pid)
    cpu = sum(c for _, c, _ in after.values()) - sum(c for _, c, _ in before.values())
    return cpu / (seconds * TICKS_PER_SECOND) * 1e6


def median(values):
    values = [v for v in values if v == v]
    return statistics.median(values) if values else float("nan")


def fmt(value, digits=1):
    return "-" if value is None or value != value else f"{value:.{digits}f}"


def print_table(bench, load_text):
    rows, args = bench.rows, bench.args
    m = {k: median(v) for k, v in rows.items()}

    def ratio(key, floor):
        return median([a / b for a, b in zip(rows.get(key, []), rows.get(floor, [])) if b])

    mode = ("Qt's offscreen platform, file on the command line" if args.offscreen else
            "Xvfb + openbox, files chosen in the open dialog")
    print(f"medians of {args.rounds} rounds, {args.seconds} s of steady playback a window "
          f"({mode}); {os.cpu_count()} cores, {load_text}")
    header = ("measure", "Melodeck", "floor", "ratio", "target", "mpv", "Audacious", "qmmp")
    table = [header]
    peer_prefixes = ("mpv_", "aud_", "qmmp_")

    def row(name, key, floor=None, target="", digits=1, floor_digits=None, peer=None,
            difference=False):
        if key not in rows:
            return
        if floor and floor in rows:
            floor_text = fmt(m[floor], floor_digits or digits)
            if difference:
                ratio_text = f"{m[key] - m[floor]:+.1f}"
            else:
                ratio_text = fmt(ratio(key, floor), 2) + "x"
        else:
            floor_text = ratio_text = ""
        compared = []
        for prefix in peer_prefixes:
            value = m.get(prefix + peer) if peer else None
            compared.append(fmt(value, digits) if value is not None else "")
        table.append((name, fmt(m[key], digits), floor_text, ratio_text, target, *compared))

    def section(title):
        table.append((title, "", "", "", "", "", "", ""))

    section("playing, window visible")
    # Guards, not goals: the whole player no more than 10 % over its 3.1-3.4 ms of the last
    # performance work, and the tick within 1.5 times what the toolkit and the copy cost.
    row("  whole player, CPU ms per audio second / mpg123 -t + bare xcb tick + bare SDL device",
        "cpu", "floors_sum_device", "<= 3.7", 2, peer="cpu")
    row("    the same / mpg123 -t + bare xcb tick", "cpu", "floors_sum", "", 2)
    row("    the same / mpg123 -s | pv", "cpu", "pipe", "", 2)
    row("  decode thread, ms per audio second / mpg123 -t", "decode", "decode_floor", "", 2)
    row("  UI thread per display tick (us) / Qt's timer alone + the bare copy", "tick_vis",
        "tick_qt_copy", "<= 1.5x", peer="tick_vis")
    row("    the same / bare xcb: timer and one copy", "tick_vis", "tick_xcb")
    row("    the same / bare xcb: timer alone", "tick_vis", "tick_xcb_timer")
    row("    the same / minimal Qt window: timer alone", "tick_vis", "tick_qt_timer")
    row("    the same / minimal Qt window scrolling", "tick_vis", "tick_floor")
    row("    the same / painted by Qt alone (MELODECK_NO_SERVER_DRAWING=1)", "tick_vis",
        "tick_qt_paint")
    row("  X server per display tick (us) / painted by Qt alone", "x_tick_vis", "x_tick_qt_paint")
    row("  UI thread wake-ups per second", "wake_ui_vis", peer="wake_ui_vis")
    row("  audio device thread, ms per second / bare SDL device, the same period", "dev",
        "dev_floor", "", 2)
    row("  audio device thread wake-ups per second / bare SDL device", "wake_dev",
        "wake_dev_floor")
    row("  all wake-ups per second / mpg123 -s | pv", "wake", "wake_pipe", peer="wake")
    section("playing, window minimised")
    row("  UI thread per display tick (us) / visible", "tick_min", "tick_vis", "<= 0.2x",
        peer="tick_min")
    row("  UI thread wake-ups per second / visible", "wake_ui_min", "wake_ui_vis", "<= 2",
        peer="wake_ui_min")
    section("playing, window covered by another")
    row("  UI thread per display tick (us) / visible", "tick_cov", "tick_vis", "<= 0.2x",
        peer="tick_cov")
    row("  UI thread wake-ups per second / visible", "wake_ui_cov", "wake_ui_vis", "<= 2",
        peer="wake_ui_cov")
    section("quiet")
    row("  wake-ups per second, idle, no file / minimal Qt window scrolling", "wake_idle",
        "wake_tick_floor")
    row("  audio device wake-ups per second, paused 5-8 s", "device_paused", target="0")
    row("  audio device wake-ups per second, stopped 5-8 s", "device_stopped", target="0")
    section("memory")
    row("  resident memory playing (MiB) / minimal Qt window with a label", "rss", "rss_floor",
        "<= 1.1x", peer="rss")
    row("  anonymous memory added by the dialog (MiB)", "anon_dialog", digits=2)
    row("  anonymous memory growth while measured (MiB)", "anon_growth", target="0", digits=2)
    row(f"  looping a 3 s file {args.minutes} min: anonymous memory growth after the first "
        "minute (MiB)", "soak_anon_growth", target="0", digits=2)
    row("    the same, highest above the first minute (MiB)", "soak_anon_peak", digits=2)
    row("    resident memory growth (MiB)", "soak_rss_growth", digits=2)
    row("    then SIGTERM to the end of the process (ms)", "soak_quit", target="<= 300")
    section("start-up, exec to window mapped (ms)")
    row("  warm / minimal Qt window measuring its text before the map", "start",
        "start_floor_measured", "<= 1.0x", peer="start")
    row("  warm / minimal Qt window", "start", "start_floor")
    row("  warm / Audacious", "start", "aud_start")
    row("  cold, page cache dropped / Audacious cold", "start_cold", "aud_start_cold", "<= 0.5x",
        peer="start_cold")
    section("Return in the open dialog to the first sound (ms)")
    for name in FIRST_SOUND_FILES:
        row(f"  {name}, warm", f"first_{name}_warm", target="<= 150")
        row(f"  {name}, cold", f"first_{name}_cold", target="<= 150")
    section("loop silence at the repeat point (ms) / the file's own at its end and start, "
            "at the same volume")
    for name in LOOP_FILES:
        row(f"  {name}", f"loop_{name}", f"own_{name}", "<= +1.0", difference=True)
    section(f"open dialog on {DIALOG_FOLDER_FILES} files")
    row("  longest stall of the UI thread while it lists them (ms)", "dialog_stall",
        target="<= 100")
    row("  from asked for to the first rows shown (ms)", "dialog_first_rows", target="<= 150")
    row("  from asked for to all listed and sorted (ms)", "dialog_listed", target="<= 800")
    row("  resident memory while open, added (MiB)", "dialog_rss_open")
    row("  resident memory after it closed, added (MiB)", "dialog_rss_after", target="<= 0")

    # A section without a row measured in this run is left out.
    table = [r for i, r in enumerate(table)
             if any(r[1:]) or (i + 1 < len(table) and any(table[i + 1][1:]))]
    used = [i for i in range(len(header)) if i < 5 or any(r[i] for r in table[1:])]
    table = [[r[i] for i in used] for r in table]
    widths = [max(len(r[i]) for r in table) for i in range(len(table[0]))]
    for r in table:
        if not any(r[1:]):
            print(r[0])
            continue
        print("  ".join(c.ljust(w) if i == 0 else c.rjust(w)
                        for i, (c, w) in enumerate(zip(r, widths))).rstrip())
    if bench.loop_gains:
        bench.notes.append("loop rows: the player at the volume it starts with, heard at gain " +
                           ", ".join(sorted(bench.loop_gains)) + "; the file's own silence is "
                           "mpg123's decode at that gain")
    if bench.dialog_stalls:
        bench.notes.append("the dialog's stalls over 50 ms, length@end in ms, per round: " +
                           "; ".join(bench.dialog_stalls))
    for note in bench.notes + ([] if media.can_drop_caches() else
                               ["cold rows: not root, so only the file's own pages were dropped"
                                " and cold start-up was not measured"]):
        print("note: " + note)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=int, default=6)
    parser.add_argument("--quick", action="store_true", help="one short round")
    parser.add_argument("--load", action="store_true",
                        help="run beside stress-ng loading all cores but one")
    parser.add_argument("--offscreen", action="store_true")
    parser.add_argument("--no-compare", action="store_true", help="leave out the other players")
    parser.add_argument("--only", choices=["tick", "dialog", "loop", "open", "soak"])
    parser.add_argument("--minutes", type=int, default=60,
                        help="how long --only soak loops a short file")
    args = parser.parse_args()
    if args.quick:
        args.rounds, args.seconds = 1, 5
    build()
    folder = tempfile.mkdtemp(prefix="melodeck-bench-", dir=BUILD)
    bench = Bench(args, folder)
    load_before = os.getloadavg()[0]
    try:
        if args.load:
            workers = max(1, os.cpu_count() - 1)
            with procs.Load(workers):
                bench.run()
                load_after = os.getloadavg()[0]
            load_text = (f"beside stress-ng --cpu {workers}: load {load_before:.1f} at the start, "
                         f"{load_after:.1f} at the end")
        else:
            bench.run()
            load_text = (f"load {load_before:.1f} at the start, {os.getloadavg()[0]:.1f} at the "
                         f"end")
        print_table(bench, load_text)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
