#!/usr/bin/env python3
"""What a listener hears through a sound server: each player plays into one private
PulseAudio with a null sink, the sink's monitor is recorded with timestamps (parec), and the
commands are sent with the time they were sent.

    bench/sound-server-bench.py [--rounds N] [--no-compare]

Melodeck is the real player on Qt's offscreen platform, driven through its model by
melodeck_sound_server_driver (commands on its standard input, each answered with the
monotonic time it ran at); mpv (scripts/install-deps.sh bench) is driven over its IPC socket.
Rows, medians over the rounds: pause, play, seek and a volume step until the change is heard
(the level or the tone crosses halfway), a file opened until its first sound after Stop (the
stream closed), after Pause, after the end of a file and in a player just started, for a
3-minute file and a 10-hour file without a Xing frame; the longest gap a
SIGSTOP of the whole player of 100, 300 and 600 ms leaves; then, with nobody recording, the
wake-ups a second of every thread and the CPU per audio second. The floors: the same player
on SDL's dummy driver (no server), measured the same way.

The monitor's frames are put on the clock by the earliest any of them arrived (the least
delayed delivery); the null sink mixes a few milliseconds ahead of that, the same for every
player."""
import argparse
import array
import json
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "bench")
CACHE = os.path.join(BUILD, "cache")
sys.path.insert(0, os.path.join(ROOT, "bench"))
from playerbench import media, procs  # noqa: E402

RATE = 44100
WINDOW = 88  # 2 ms
SINK = "bench_sink"
LOW, HIGH = 1102.5, 2205.0  # the tone file: LOW for its first 30 s, HIGH from then on


def run(*cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, **kw)


def tone_file():
    """Two minutes of a steady tone that steps up an octave at 30 s: where it is heard tells
    a seek, its level a volume step."""
    path = os.path.join(CACHE, "octave-120s.mp3")
    if not os.path.exists(path):
        os.makedirs(CACHE, exist_ok=True)
        low, high, wav = path + ".low.wav", path + ".high.wav", path + ".wav"
        run("sox", "-R", "-n", "-r", str(RATE), "-c", "2", "-b", "16", low, "synth", "30",
            "sine", str(LOW), "gain", "-6")
        run("sox", "-R", "-n", "-r", str(RATE), "-c", "2", "-b", "16", high, "synth", "90",
            "sine", str(HIGH), "gain", "-6")
        run("sox", low, high, wav)
        run("lame", "--quiet", "-b", "192", "--cbr", wav, path)
        for p in (low, high, wav):
            os.remove(p)
    return path


class Server:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="bench-pulse-")
        with open(os.path.join(self.dir, "client.conf"), "w") as f:
            f.write("autospawn = no\n")
        self.socket = os.path.join(self.dir, "native")
        self.process = None

    def client_env(self):
        return {"PULSE_SERVER": "unix:" + self.socket,
                "PULSE_CLIENTCONFIG": os.path.join(self.dir, "client.conf"),
                "PULSE_COOKIE": os.path.join(self.dir, "cookie"),
                "PULSE_RUNTIME_PATH": os.path.join(self.dir, "runtime")}

    def env(self, extra=None):
        env = dict(os.environ, **self.client_env())
        env.pop("SDL_AUDIODRIVER", None)
        env.update(extra or {})
        return env

    def start(self):
        env = self.env({"HOME": self.dir, "XDG_CONFIG_HOME": os.path.join(self.dir, "config"),
                        "XDG_RUNTIME_DIR": self.dir,
                        "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + self.dir + "/no-bus"})
        env.pop("DISPLAY", None)
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disable-shm=yes", "--log-target=stderr", "-L",
             f"module-null-sink sink_name={SINK}", "-L",
             f"module-native-protocol-unix auth-anonymous=1 socket={self.socket}"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if subprocess.run(["pactl", "info"], env=self.env(), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                return self
            time.sleep(0.05)
        raise RuntimeError("pulseaudio does not answer")

    def stop(self):
        if self.process:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


class Recorder:
    """The sink's monitor as 16-bit mono (the left channel), each read with its arrival."""

    def __init__(self, server):
        self.proc = subprocess.Popen(
            ["parec", "-d", SINK + ".monitor", "--raw", "--format=s16le", f"--rate={RATE}",
             "--channels=2", "--latency-msec=5"],
            env=server.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.samples = array.array("h")
        self.base = None  # monotonic seconds of frame 0, by the least delayed read
        self.reads = []  # (arrival, frames recorded by then)
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        deadline = time.monotonic() + 20
        while self.base is None and time.monotonic() < deadline:
            time.sleep(0.05)
        if self.base is None:
            raise RuntimeError("parec records nothing")

    def _read(self):
        rest = b""
        fd = self.proc.stdout.fileno()
        while True:
            data = os.read(fd, 8192)
            now = time.monotonic()
            if not data:
                return
            data = rest + data
            whole = len(data) // 4 * 4
            rest = data[whole:]
            frames = array.array("h", data[:whole])[0::2]
            with self.lock:
                self.samples.extend(frames)
                self.reads.append((now, len(self.samples)))
                base = now - len(self.samples) / RATE
                if self.base is None or base < self.base:
                    self.base = base

    def stop(self):
        self.proc.kill()
        self.proc.wait()
        self.thread.join(5)

    def local_base(self, t):
        """Frame 0's time by the least delayed read within a second of t: a read the recorder
        missed (parec drops what it cannot hand over in time) shifts it no further."""
        with self.lock:
            near = [now - n / RATE for now, n in self.reads if abs(now - t) < 1.0]
        return min(near) if near else self.base

    def frame_at(self, t):
        return int((t - self.base) * RATE)

    def time_of(self, frame):
        return self.base + frame / RATE

    def peak(self, frame, count=WINDOW):
        with self.lock:
            part = self.samples[max(frame, 0):max(frame, 0) + count]
        return max((abs(s) for s in part), default=0)

    def crossings(self, frame, count=220):
        """Upward zero crossings over 5 ms, a second."""
        with self.lock:
            part = self.samples[max(frame, 0):max(frame, 0) + count + 1]
        n = sum(1 for a, b in zip(part, part[1:]) if a < 0 <= b)
        return n * RATE / count

    def heard_after(self, t, test, limit=2.0):
        """Milliseconds from t until test(frame) first holds, looked at every window."""
        base = self.local_base(t + limit / 2)
        start = int((t - base) * RATE)
        for f in range(start, start + int(limit * RATE), WINDOW // 2):
            if test(f):
                return (base + f / RATE - t) * 1000
        return float("nan")

    def longest_gap_ms(self, t0, t1, level):
        f, end, longest, run_ = self.frame_at(t0), self.frame_at(t1), 0, 0
        while f < end:
            run_ = run_ + WINDOW if self.peak(f) < level else 0
            longest = max(longest, run_)
            f += WINDOW
        return longest * 1000 / RATE


class Melodeck:
    name = "Melodeck"

    def __init__(self, server, driver, dummy=False):
        env = server.env({"QT_QPA_PLATFORM": "offscreen"})
        if dummy:
            env["SDL_AUDIODRIVER"] = "dummy"
        self.proc = subprocess.Popen([driver], env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.pid = self.proc.pid
        self.send("repeat 0")  # as mpv: a file ends at its end

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        while True:
            answer = self.proc.stdout.readline().split()
            if not answer:
                raise RuntimeError("the driver ended")
            if answer[0] == "done":
                return int(answer[2]) / 1e9

    def open(self, path): return self.send("open " + path)
    def pause(self): return self.send("pause")
    def play(self): return self.send("play")
    def stop(self): return self.send("stop")
    def seek(self, s): return self.send(f"seek {s}")
    def volume(self, steps): return self.send(f"volume {steps}")

    def quit(self):
        try:
            self.send("quit")
        except (RuntimeError, BrokenPipeError):
            pass
        procs.stop(self.proc)


class Mpv:
    name = "mpv"

    def __init__(self, server):
        self.sock_path = os.path.join(server.dir, "mpv.sock")
        if os.path.exists(self.sock_path):
            os.remove(self.sock_path)  # the last instance's
        self.proc = subprocess.Popen(
            ["mpv", "--no-config", "--no-video", "--no-terminal", "--ao=pulse", "--idle=yes",
             "--input-ipc-server=" + self.sock_path], env=server.env(),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.pid = self.proc.pid
        deadline = time.monotonic() + 20
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX)
                self.sock.connect(self.sock_path)
                break
            except OSError:
                self.sock.close()
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
        # mpv writes its replies and events to the socket: read, so that it never waits.
        threading.Thread(target=self._drain, daemon=True).start()

    def _drain(self):
        try:
            while self.sock.recv(65536):
                pass
        except OSError:
            pass

    def send(self, *command):
        data = (json.dumps({"command": list(command)}) + "\n").encode()
        t = time.monotonic()
        self.sock.sendall(data)
        return t

    def open(self, path):
        t = self.send("loadfile", path)
        self.send("set_property", "pause", False)  # a paused mpv stays paused
        return t

    def pause(self): return self.send("set_property", "pause", True)
    def play(self): return self.send("set_property", "pause", False)
    def stop(self): return self.send("stop")
    def seek(self, s): return self.send("seek", s, "absolute")
    def volume(self, steps): return self.send("add", "volume", 10 * steps)

    def quit(self):
        try:
            self.send("quit")
        except OSError:
            pass
        procs.stop(self.proc)


def controls(player, rec, tone, rounds):
    """{row: [ms]} of the control latencies."""
    out = {k: [] for k in ("pause", "play", "seek", "volume")}
    player.open(tone)
    time.sleep(1.5)
    for _ in range(rounds):
        level = rec.peak(rec.frame_at(time.monotonic() - 0.05))
        t = player.pause()
        time.sleep(0.6)
        out["pause"].append(rec.heard_after(t, lambda f: rec.peak(f) < level / 2))
        t = player.play()
        time.sleep(0.8)
        out["play"].append(rec.heard_after(t, lambda f: rec.peak(f) > level / 2))
        t = player.seek(40)
        time.sleep(0.8)
        out["seek"].append(rec.heard_after(t, lambda f: rec.crossings(f) > (LOW + HIGH) / 2))
        t = player.seek(5)
        time.sleep(0.8)
        out["seek"].append(rec.heard_after(t, lambda f: rec.crossings(f) < (LOW + HIGH) / 2))
        before = rec.peak(rec.frame_at(time.monotonic() - 0.05))
        t = player.volume(-1)
        time.sleep(0.6)
        after = rec.peak(rec.frame_at(time.monotonic() - 0.05))
        out["volume"].append(rec.heard_after(t, lambda f: rec.peak(f) < (before + after) / 2))
        player.volume(1)
        time.sleep(0.6)
    return out


def opens(player, rec, files, rounds, short):
    """{(state, file): [ms]} from an open to the file's first sound, after Stop (the stream
    closed), after Pause and after the end of a short file."""
    def after_stop():
        player.stop()
        time.sleep(1.6)  # past the output's idle close

    def after_pause():
        player.open(short)
        time.sleep(1.0)
        player.pause()
        time.sleep(0.3)

    def after_end():
        player.open(short)
        time.sleep(3.8)

    out = {}
    for state, before in (("Stop", after_stop), ("Pause", after_pause), ("the end", after_end)):
        for name, path in files.items():
            out[(state, name)] = []
            for _ in range(rounds):
                before()
                t = player.open(path)
                time.sleep(1.0)
                out[(state, name)].append(rec.heard_after(t, lambda f: rec.peak(f) > 200))
    return out


def fresh_opens(make, server, files, rounds):
    """{file: [ms]} from the first open of a player just started to the first sound."""
    out = {}
    for name, path in files.items():
        out[name] = []
        for _ in range(rounds):
            rec = Recorder(server)
            player = make()
            try:
                time.sleep(1.5)
                t = player.open(path)
                time.sleep(1.0)
                out[name].append(rec.heard_after(t, lambda f: rec.peak(f) > 200))
            finally:
                player.quit()
                rec.stop()
    return out


def stalls(player, rec, tone):
    out = {}
    player.open(tone)
    time.sleep(2.0)
    for ms in (100, 300, 600):
        level = rec.peak(rec.frame_at(time.monotonic() - 0.05))
        t0 = time.monotonic()
        os.kill(player.pid, signal.SIGSTOP)
        time.sleep(ms / 1000)
        os.kill(player.pid, signal.SIGCONT)
        time.sleep(2.0)
        out[ms] = rec.longest_gap_ms(t0, t0 + ms / 1000 + 1.5, level / 4)
        time.sleep(0.5)
    return out


def idle_costs(player, tone, seconds):
    """Playing, nobody recording: (wake-ups a second per thread name, total, CPU ms a second)."""
    player.open(tone)
    time.sleep(2.0)
    window = procs.measure(player.pid, seconds)
    per = {}
    for tid, name in window.names.items():
        per[name] = per.get(name, 0) + window.switches.get(tid, 0) / seconds
    return per, window.wakeups_per_s(), window.total_ms_per_s()


def bench_player(make, server, tone, files, rounds, seconds, short):
    figures = {"fresh": fresh_opens(make, server, files, 2)}
    player = make()
    rec = Recorder(server)
    try:
        time.sleep(0.5)
        figures["controls"] = controls(player, rec, tone, rounds)
        figures["opens"] = opens(player, rec, files, max(2, rounds // 2), short)
        figures["stalls"] = stalls(player, rec, tone)
    finally:
        rec.stop()
    try:
        figures["idle"] = idle_costs(player, tone, seconds)
    finally:
        player.quit()
    return figures


def med(values):
    values = [v for v in values if v == v]
    return statistics.median(values) if values else float("nan")


def print_table(results, floor):
    names = list(results)
    print("\n| | " + " | ".join(names) + " |")
    print("|---|" + "---|" * len(names))

    def row(title, get):
        print(f"| {title} | " + " | ".join(get(results[n]) for n in names) + " |")

    for key, title in (("pause", "Pause → silence, ms"), ("play", "Play → sound, ms"),
                       ("seek", "Seek → jump, ms"), ("volume", "Volume step → change, ms")):
        row(title, lambda r, k=key: f"{med(r['controls'][k]):.0f}")
    first = next(iter(results.values()))
    for state, name in first["opens"]:
        row(f"Open after {state} → sound ({name}), ms",
            lambda r, k=(state, name): f"{med(r['opens'][k]):.0f}")
    for name in first["fresh"]:
        row(f"Open, nothing loaded → sound ({name}), ms",
            lambda r, n=name: f"{med(r['fresh'][n]):.0f}")
    for ms in (100, 300, 600):
        row(f"Gap a {ms} ms stall leaves, ms", lambda r, m=ms: f"{r['stalls'][m]:.0f}")
    row("Wake-ups a second, playing", lambda r: f"{r['idle'][1]:.1f}")
    row("CPU per audio second, ms", lambda r: f"{r['idle'][2]:.2f}")
    for name, r in results.items():
        threads = ", ".join(f"{n} {w:.1f}" for n, w in sorted(r["idle"][0].items(),
                                                               key=lambda x: -x[1]) if w >= 0.2)
        print(f"\n{name}, wake-ups a second by thread: {threads}")
    if floor:
        per, total, cpu = floor
        threads = ", ".join(f"{n} {w:.1f}" for n, w in sorted(per.items(), key=lambda x: -x[1])
                            if w >= 0.2)
        print(f"\nFloor, Melodeck on SDL's dummy driver: {total:.1f} wake-ups a second "
              f"({threads}), {cpu:.2f} ms CPU per audio second")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=6)
    parser.add_argument("--seconds", type=int, default=10, help="of the idle measurement")
    parser.add_argument("--no-compare", action="store_true", help="leave out mpv")
    args = parser.parse_args()
    subprocess.run(["cmake", "-S", ROOT, "-B", os.path.join(ROOT, "build"),
                    "-DMELODECK_BENCH=ON"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", os.path.join(ROOT, "build"), "--target",
                    "melodeck_sound_server_driver"], check=True, stdout=subprocess.DEVNULL)
    driver = os.path.join(ROOT, "build", "bench", "melodeck_sound_server_driver")
    tone = tone_file()
    inputs = media.inputs(CACHE)
    files = {"3 min": inputs["music-3min.mp3"], "10 h, no Xing": inputs["vbr-noxing-10h.mp3"]}
    server = Server().start()
    try:
        short = inputs["cbr-xing-3s.mp3"]
        results = {"Melodeck": bench_player(lambda: Melodeck(server, driver), server, tone,
                                            files, args.rounds, args.seconds, short)}
        if not args.no_compare and shutil.which("mpv"):
            results["mpv"] = bench_player(lambda: Mpv(server), server, tone, files,
                                          args.rounds, args.seconds, short)
        dummy = Melodeck(server, driver, dummy=True)
        try:
            floor = idle_costs(dummy, tone, args.seconds)
        finally:
            dummy.quit()
    finally:
        server.stop()
    print_table(results, floor)


if __name__ == "__main__":
    main()
