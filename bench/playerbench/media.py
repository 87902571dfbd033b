"""The benchmark's input files, made once into its cache folder, and what SDL's disk driver
wrote: the first sound, and the silence at a loop point."""
import array
import os
import subprocess
import time

RATE = 44100
MUSIC_SECONDS = 180
LONG_HOURS = 10
# Below half a step of 16-bit audio: what a 16-bit device plays as digital silence.
SILENT = 0.5 / 32768


def _run(*cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)


def _music_wav(path, seconds):
    """Two sweeping voices with a tremolo and some pink noise: enough spectral content to
    keep the decoder as busy as real music does."""
    tone, noise = path + ".tone.wav", path + ".noise.wav"
    _run("sox", "-R", "-n", "-r", str(RATE), "-c", "2", "-b", "16", tone, "synth", str(seconds),
         "sine", "110-880", "sine", "165-1320", "tremolo", "3", "60", "gain", "-6")
    _run("sox", "-R", "-n", "-r", str(RATE), "-c", "2", "-b", "16", noise, "synth", str(seconds),
         "pinknoise", "gain", "-24")
    _run("sox", "-m", tone, noise, path)
    os.remove(tone)
    os.remove(noise)


def _repeat(chunk, path, times):
    """A stream of the chunk's frames over and over: without a Xing frame nothing in the
    file tells its length but its size and every frame's header."""
    with open(chunk, "rb") as f:
        data = f.read()
    with open(path + ".part", "wb") as f:
        for _ in range(times):
            f.write(data)
        f.flush()
        os.fsync(f.fileno())
    os.replace(path + ".part", path)


def _mp3(cache, name, make):
    path = os.path.join(cache, name)
    if not os.path.exists(path):
        make(path)
    return path


def music(cache):
    """The 3-minute music file played while the display is measured, made on first use."""
    os.makedirs(cache, exist_ok=True)

    def make(path):
        wav = path + ".wav"
        _music_wav(wav, MUSIC_SECONDS)
        _run("lame", "--quiet", "-b", "192", wav, path)
        os.remove(wav)

    return _mp3(cache, "music-3min.mp3", make)


def inputs(cache):
    """{name: path} of every input, made on first use. The small files loop seamlessly: a
    steady tone with no silence of its own but what the encoder and decoder add."""
    os.makedirs(cache, exist_ok=True)
    files = {}
    tone = os.path.join(cache, "tone.wav")
    if not os.path.exists(tone):
        _run("sox", "-R", "-n", "-r", str(RATE), "-c", "2", "-b", "16", tone, "synth", "3",
             "sine", "440", "sine", "660", "gain", "-6")
    for name, options in (("cbr-xing-3s.mp3", ["-b", "320", "--cbr"]),
                          ("cbr-noxing-3s.mp3", ["-b", "320", "--cbr", "-t"]),
                          ("vbr-xing-3s.mp3", ["-V", "2"]),
                          ("vbr-noxing-3s.mp3", ["-V", "2", "-t"])):
        files[name] = _mp3(cache, name, lambda p, o=options: _run("lame", "--quiet", *o, tone, p))

    files["music-3min.mp3"] = music(cache)

    minute = os.path.join(cache, "minute.wav")

    def long_file(options):
        def make(path):
            if not os.path.exists(minute):
                _music_wav(minute, 60)
            chunk = path + ".chunk.mp3"
            _run("lame", "--quiet", *options, "-t", minute, chunk)
            _repeat(chunk, path, LONG_HOURS * 60)
            os.remove(chunk)
        return make

    files["cbr-10h.mp3"] = _mp3(cache, "cbr-10h.mp3", long_file(["-b", "128", "--cbr"]))
    files["vbr-noxing-10h.mp3"] = _mp3(cache, "vbr-noxing-10h.mp3", long_file(["-V", "5"]))
    return files


def big_folder(cache, count=50_000):
    """A folder of count empty .mp3 files, for the open dialog."""
    folder = os.path.join(cache, f"folder-{count}")
    done = os.path.join(cache, f"folder-{count}.done")
    if not os.path.exists(done):
        os.makedirs(folder, exist_ok=True)
        for i in range(count):
            open(os.path.join(folder, f"Interpret {i % 997:03d} - Skladba {i:05d}.mp3"),
                 "w").close()
        open(done, "w").close()
    return folder


def drop_file_cache(path):
    """Takes the file's pages out of the page cache: the whole cache as root (as a cold start
    finds it), else this file's pages only. Returns how."""
    try:
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3\n")
        return "page cache dropped"
    except OSError:
        fd = os.open(path, os.O_RDONLY)
        try:
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        finally:
            os.close(fd)
        return "the file's pages dropped (not root)"


def can_drop_caches():
    return os.access("/proc/sys/vm/drop_caches", os.W_OK)


# What the disk driver wrote: 32-bit floats, native order, 2 channels --------------------

def frames(data):
    """Per frame, the larger magnitude of its two samples."""
    samples = array.array("f")
    samples.frombytes(data[: len(data) - len(data) % 8])
    return [max(abs(samples[i]), abs(samples[i + 1])) for i in range(0, len(samples) - 1, 2)]


def wait_first_sound(path, since, timeout=15.0):
    """Polls the disk driver's file until a frame that is not silent appears; returns the
    milliseconds from since to the poll that saw it (the driver writes one device buffer at a
    time, so a poll sees a whole buffer at once), or nan."""
    offset = 0
    deadline = time.perf_counter() + timeout
    while time.perf_counter() < deadline:
        try:
            with open(path, "rb") as f:
                f.seek(offset)
                data = f.read()
        except OSError:
            data = b""
        seen = time.perf_counter()
        usable = len(data) - len(data) % 8
        if usable:
            samples = array.array("f")
            samples.frombytes(data[:usable])
            if any(abs(v) >= SILENT for v in samples):
                return (seen - since) * 1000
            offset += usable
        time.sleep(0.001)
    return float("nan")


def silent_runs(levels):
    """(start, length) of every run of silent frames."""
    runs = []
    start = None
    for i, v in enumerate(levels):
        if v < SILENT:
            if start is None:
                start = i
        elif start is not None:
            runs.append((start, i - start))
            start = None
    if start is not None:
        runs.append((start, len(levels) - start))
    return runs


def decoded_levels(mp3):
    """Per frame, the level of the file as mpg123 decodes it at full scale (gapless, as the
    player is asked to be)."""
    return frames(subprocess.run(["mpg123", "-q", "--gapless", "-e", "f32", "-s", mp3],
                                 check=True, capture_output=True).stdout)


def own_silence(levels, gain=1.0):
    """(silent frames at its start, at its end) of the decoded file heard at `gain`: below
    full volume more of its quiet edges fall under half a 16-bit step."""
    start = next((i for i, v in enumerate(levels) if v * gain >= SILENT), len(levels))
    end = next((i for i, v in enumerate(reversed(levels)) if v * gain >= SILENT), len(levels))
    return start, end


def loop_silence_ms(output, levels):
    """(the longest silence around the first loop point in the disk driver's output, the
    file's own silence at its end and start as heard at the player's volume, both in ms; that
    gain); nans when the output holds no loop. The file is a steady tone, so the gain is the
    ratio of the peaks over the middle of a pass."""
    nothing = float("nan"), float("nan"), float("nan")
    with open(output, "rb") as f:
        heard = frames(f.read())
    first = next((i for i, v in enumerate(heard) if v >= SILENT), None)
    length = len(levels)
    if first is None or not length:
        return nothing
    # The pass that starts with the first sound; its middle half is clear of the fade-in.
    pass_start = max(0, first - own_silence(levels)[0])
    middle = slice(length // 4, length * 3 // 4)
    peak = max(levels[middle], default=0)
    heard_middle = heard[pass_start + length // 4:pass_start + length * 3 // 4]
    if not peak or len(heard_middle) < length // 2:
        return nothing
    gain = max(heard_middle) / peak
    own_start, own_end = own_silence(levels, gain)
    loop_point = first + length - own_start
    near = [n for s, n in silent_runs(heard[first:])
            if abs(first + s - loop_point) < RATE // 2 or
            (first + s <= loop_point <= first + s + n)]
    if not near and len(heard) < loop_point + RATE // 2:
        return nothing
    return max(near, default=0) * 1000 / RATE, (own_start + own_end) * 1000 / RATE, gain
