#!/usr/bin/env bash
# Benchmark of the media player component alone, against the decoding floor (mpg123 -t)
# and a player people use (mpv): media-bench.sh [BUILD_DIR]   (ROUNDS=3 by default)
# Builds its own release binary, makes its own input (3 minutes, 192 kb/s stereo,
# music-like), runs every measurement in rounds and prints the medians side by side.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench-media}
rounds=${ROUNDS:-3}
cmake -S "$root/bench/media" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
input="$build/input"
mkdir -p "$input"
if [[ ! -s "$input/music-192k.mp3" ]]; then
    # Pink noise under a slow melody of swept tones with a beat: it keeps the encoder busy
    # the way music does.
    sox -R -n -r 44100 -c 2 -b 16 "$input/music.wav" synth 180 pinknoise vol 0.25 \
        synth 180 sine mix 220-880 synth 180 square amod 2 70 tremolo 3 40 gain -3
    lame --quiet -b 192 --cbr "$input/music.wav" "$input/music-192k.mp3"
    sox -R -n -r 44100 -c 2 -b 16 "$input/short.wav" synth 1 sine 440 sine 660 gain -6
    lame --quiet -b 192 --cbr "$input/short.wav" "$input/short-1s.mp3"
    rm -f "$input/music.wav" "$input/short.wav"
fi
python3 - "$build/media_bench" "$input" "$rounds" <<'PY'
import os, statistics, subprocess, sys, tempfile
bench, input_dir, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
music = os.path.join(input_dir, 'music-192k.mp3')
short = os.path.join(input_dir, 'short-1s.mp3')
AUDIO_SECONDS = 180.0
PLAY_SECONDS = 12.0

def run_child(cmd, env=None):
    """Runs cmd; returns (stdout, rusage of that child alone)."""
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    out = proc.stdout.read().decode()
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise SystemExit(f'failed: {" ".join(cmd)}')
    return out, usage

def values(text):
    result = {}
    for line in text.splitlines():
        key, value = line.split()
        result[key] = float(value)
    return result

def env_with(**extra):
    env = dict(os.environ)
    env.update(extra)
    return env

results = {}
def add(key, value):
    results.setdefault(key, []).append(value)

for _ in range(rounds):
    out, _ = run_child([bench, 'play', music, str(PLAY_SECONDS)], env_with(SDL_AUDIODRIVER='dummy'))
    for k, v in values(out).items():
        add('ours_' + k, v)
    _, usage = run_child(['mpg123', '-q', '-t', music])
    add('mpg123_cpu', (usage.ru_utime + usage.ru_stime) * 1000 / AUDIO_SECONDS)
    # mpv's start-up is taken out: the difference between a long and a short run is what
    # steady playback costs.
    mpv = ['mpv', '--no-config', '--no-video', '--ao=null', '--really-quiet']
    _, short_run = run_child(mpv + ['--length=2', music])
    _, usage = run_child(mpv + [f'--length={PLAY_SECONDS + 2}', music])
    cpu = lambda u: (u.ru_utime + u.ru_stime) * 1000
    add('mpv_cpu', (cpu(usage) - cpu(short_run)) / PLAY_SECONDS)
    add('mpv_wakeups', (usage.ru_nvcsw - short_run.ru_nvcsw) / PLAY_SECONDS)
    add('mpv_rss', usage.ru_maxrss / 1024)
    out, _ = run_child([bench, 'open', music], env_with(SDL_AUDIODRIVER='dummy'))
    for k, v in values(out).items():
        add(k, v)
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, 'out.raw')
        out, _ = run_child([bench, 'first-sample', music, raw],
                           env_with(SDL_AUDIODRIVER='disk', SDL_DISKAUDIOFILE=raw,
                                    SDL_DISKAUDIODELAY='1'))
        for k, v in values(out).items():
            add(k, v)
        raw2 = os.path.join(tmp, 'gap.raw')
        out, _ = run_child([bench, 'repeat-gap', short, raw2],
                           env_with(SDL_AUDIODRIVER='disk', SDL_DISKAUDIOFILE=raw2))
        for k, v in values(out).items():
            add(k, v)
    out, _ = run_child([bench, 'seek', music], env_with(SDL_AUDIODRIVER='dummy'))
    for k, v in values(out).items():
        add(k, v)

m = {k: statistics.median(v) for k, v in results.items()}
rows = [
    ('CPU per second of audio (ms), playing', f"{m['ours_cpu_ms_per_audio_s']:.2f}",
     f"{m['mpg123_cpu']:.2f} (mpg123 -t)", f"{m['mpv_cpu']:.2f}",
     '<= 2x floor, <= mpv/4'),
    ('wake-ups per second, playing', f"{m['ours_wakeups_per_s']:.1f}", '-',
     f"{m['mpv_wakeups']:.1f}", '<= 40'),
    ('peak resident memory (MB), playing', f"{m['ours_peak_rss_mb']:.1f}", '-',
     f"{m['mpv_rss']:.1f}", '<= 0.6x mpv'),
    ('open: path set -> attributes (ms)', f"{m['open_ms']:.3f}",
     f"{m['open_floor_ms']:.3f} (open + 1 frame)", 'n/a', '< 2'),
    ('open -> first sample at the device (ms)', f"{m['first_sample_ms']:.2f}",
     f"{m['open_floor_ms']:.3f} (open + 1 frame)", 'n/a', '-'),
    ('seek call while playing (ms)', f"{m['seek_ms']:.4f}",
     f"{m['seek_floor_ms']:.3f} (seek + 1 frame)", 'n/a', '< 0.5'),
    ('repeat gap: silence between passes (ms)', f"{m['repeat_gap_ms']:.1f}", '-', 'n/a', '< 30'),
]
print(f'Media component benchmark, medians of {rounds} rounds, input {os.path.basename(music)}')
widths = [max(len(r[i]) for r in rows + [('measure', 'melodeck', 'floor', 'mpv', 'target')])
          for i in range(5)]
header = ('measure', 'melodeck', 'floor', 'mpv', 'target')
for row in [header] + rows:
    print(' | '.join(cell.ljust(w) for cell, w in zip(row, widths)))
PY
