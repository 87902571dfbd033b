"""Processes measured from outside: CPU and wake-ups per thread from /proc, memory, and the
load the benchmark can run beside them."""
import glob
import os
import signal
import subprocess
import time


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

    def total_ms_per_s(self):
        return sum(self.cpu.values()) / self.seconds * 1000

    def ms_per_s(self, tids):
        return sum(self.cpu.get(t, 0.0) for t in tids) / self.seconds * 1000

    def ui_us_per_tick(self, ticks_per_second=10):
        return self.cpu.get(self.pid, 0.0) / (self.seconds * ticks_per_second) * 1e6

    def wakeups_per_s(self, tids=None):
        tids = self.switches.keys() if tids is None else tids
        return sum(self.switches.get(t, 0) for t in tids) / self.seconds

    def ui_wakeups_per_s(self):
        return self.wakeups_per_s([self.pid])

    def tids(self, prefix):
        return [t for t, n in self.names.items() if n.startswith(prefix)]

    def decoder_ms_per_s(self):
        """The decode thread: by its name, else the busiest unnamed worker thread."""
        named = self.tids("decode")
        if named:
            tid = named[0]
        else:
            workers = [t for t, n in self.names.items()
                       if t != self.pid and n == self.names.get(self.pid)]
            tid = max(workers, key=lambda t: self.cpu[t], default=None)
        return self.cpu[tid] / self.seconds * 1000 if tid else float("nan")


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
    """Ends a process the benchmark started, by its PID: SIGTERM, then SIGKILL."""
    if proc.poll() is not None:
        return
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def children(pid):
    """The PIDs of a process's children."""
    found = []
    for stat in glob.glob("/proc/[0-9]*/stat"):
        try:
            with open(stat) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if int(fields[1]) == pid:
            found.append(int(stat.split("/")[2]))
    return found


class Load:
    """stress-ng keeping all cores but one busy, started and ended by the benchmark."""

    def __init__(self, workers):
        self.workers = workers
        self.proc = None
        self.worker_pids = []

    def __enter__(self):
        self.proc = subprocess.Popen(["stress-ng", "--cpu", str(self.workers), "--quiet"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while len(self.worker_pids) < self.workers and time.monotonic() < deadline:
            time.sleep(0.1)
            self.worker_pids = children(self.proc.pid)
        return self

    def __exit__(self, *exc):
        stop(self.proc)
        # stress-ng ends its workers as it ends; one that outlived it is ended by its PID.
        for pid in self.worker_pids:
            try:
                with open(f"/proc/{pid}/stat") as f:
                    if "stress-ng" not in f.read():
                        continue
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        return False
