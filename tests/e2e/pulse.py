"""A private PulseAudio server with a null sink for a harness session: the sound server a
desktop player talks to, which a test can kill and start again. Its null sink's monitor
records what is played to it."""

import os
import select
import struct
import subprocess
import tempfile
import time

import harness as h


class PulseServer:
    SINK = "melodeck_test"

    def __init__(self, session):
        self.session = session
        self.dir = tempfile.mkdtemp(prefix="pulse-", dir=session.tmp)
        with open(os.path.join(self.dir, "client.conf"), "w") as f:
            f.write("autospawn = no\n")  # no client starts a server behind the test's back
        self.process = None
        self.starts = 0

    def client_env(self):
        """What a client needs to reach this server and only this one."""
        return {
            "PULSE_SERVER": "unix:" + self.socket,
            "PULSE_CLIENTCONFIG": os.path.join(self.dir, "client.conf"),
            "PULSE_COOKIE": os.path.join(self.dir, "cookie"),
            "PULSE_RUNTIME_PATH": os.path.join(self.dir, "runtime"),
        }

    @property
    def socket(self):
        return os.path.join(self.dir, "native")

    def start(self):
        env = self.session.env(self.client_env())
        env.pop("DISPLAY", None)
        env.update({
            "HOME": self.dir,
            "XDG_CONFIG_HOME": os.path.join(self.dir, "config"),
            "XDG_RUNTIME_DIR": self.dir,
            # No bus: the server would look for one, or have one started.
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.dir, "no-bus"),
        })
        self.starts += 1
        name = f"pulseaudio-{self.starts}"
        self.process = self.session.spawn(name, [
            "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
            "--disable-shm=yes", "--log-target=stderr",
            "-L", f"module-null-sink sink_name={self.SINK}",
            "-L", f"module-native-protocol-unix auth-anonymous=1 socket={self.socket}",
        ], env=env)

        def answering():
            if self.process.poll() is not None:
                raise h.HarnessError("pulseaudio ended: " + self.session.log_text(name))
            return self.pactl("info", check=False) is not None

        h.wait_until(answering, message="the PulseAudio server to answer")
        return self

    def kill(self):
        """Ends the server at once, as a crash would, by its own process id."""
        self.process.kill()
        self.process.wait(h.DEFAULT_TIMEOUT)

    def pactl(self, *args, check=True):
        env = self.session.env(self.client_env())
        if check:
            return h.run_tool(["pactl", *args], env=env).stdout.decode()
        result = subprocess.run(["pactl", *args], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, timeout=h.DEFAULT_TIMEOUT)
        return result.stdout.decode() if result.returncode == 0 else None

    def monitor_has_sound(self, timeout=h.DEFAULT_TIMEOUT):
        """Records the sink's monitor until a clear signal comes, or the time is up."""
        recorder = subprocess.Popen(
            ["parec", "-d", self.SINK + ".monitor", "--raw", "--format=s16le", "--rate=44100",
             "--channels=2"],
            env=self.session.env(self.client_env()), stdout=subprocess.PIPE,
            stderr=subprocess.PIPE)
        try:
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline:
                ready, _, _ = select.select([recorder.stdout], [], [], 0.2)
                if not ready:
                    continue
                data = os.read(recorder.stdout.fileno(), 65536)
                if not data:
                    raise h.HarnessError("parec ended: " + recorder.stderr.read().decode(errors="replace"))
                samples = struct.unpack(f"<{len(data) // 2}h", data[: len(data) // 2 * 2])
                if sum(1 for s in samples if abs(s) > 1000) > 1000:
                    return True
            return False
        finally:
            recorder.kill()
            recorder.wait()
