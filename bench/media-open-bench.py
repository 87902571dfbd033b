#!/usr/bin/env python3
"""Open to first sound and the loop's silence, for the media component of this tree and of
an older revision, side by side.

    bench/media-open-bench.py [--before REV] [--rounds N] [--build DIR]

Open to first sound, through SDL's disk driver, for a 3 s file, a 10-hour CBR file and a
10-hour VBR file without a Xing frame (all made here, once, into the build folder): as the
component alone does it (setUrl, play) and as the player opens a file (setUrl, the display
line's wait for the attributes, play); warm (the whole file in the page cache) and cold
(all caches dropped where this process may, else the file's own pages). The loop: the
longest digital silence at the loop points beyond the file's own silence at its end and
start, for CBR and VBR with and without a LAME/Xing frame, played in real time; the older
revision has no loop,
so its row is the restart from the stopped notification that the player does there.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SEGMENT_SECONDS = 60
HOURS = 10


def run(cmd, **kw):
    subprocess.run(cmd, check=True, **kw)


def build(source_dir, build_dir, *defs):
    run(['cmake', '-S', source_dir, '-B', build_dir, '-G', 'Ninja',
         '-DCMAKE_BUILD_TYPE=Release', *defs], stdout=subprocess.DEVNULL)
    run(['cmake', '--build', build_dir, '-j', '8'], stdout=subprocess.DEVNULL)


def build_revisions(build_dir, before):
    after = os.path.join(build_dir, 'after')
    build(os.path.join(ROOT, 'bench/media'), after)
    tree = os.path.join(build_dir, 'before-tree')
    if os.path.isdir(tree):
        run(['rm', '-rf', tree])
    os.makedirs(tree)
    archive = subprocess.run(['git', '-C', ROOT, 'archive', before, 'src/platform/media',
                              'bench/media'], check=True, stdout=subprocess.PIPE).stdout
    run(['tar', '-x', '-C', tree], input=archive)
    old = os.path.join(build_dir, 'before')
    # This tree's open program against the older component; the older revision's own
    # benchmark for its repeat.
    build(os.path.join(ROOT, 'bench/media'), old, f'-DMEDIA_SOURCE_ROOT={tree}',
          '-DMEDIA_BENCH_FULL=OFF')
    build(os.path.join(tree, 'bench/media'), os.path.join(build_dir, 'before-own'))
    return {
        'after': (os.path.join(after, 'open_to_sound'), os.path.join(after, 'media_bench')),
        'before': (os.path.join(old, 'open_to_sound'),
                   os.path.join(build_dir, 'before-own', 'media_bench')),
    }


def music(path, seconds, seed_freq):
    """Pink noise under swept tones with a beat: it keeps the encoder busy as music does."""
    run(['sox', '-R', '-n', '-r', '44100', '-c', '2', '-b', '16', path,
         'synth', str(seconds), 'pinknoise', 'vol', '0.25',
         'synth', str(seconds), 'sine', 'mix', f'{seed_freq}-{4 * seed_freq}',
         'synth', str(seconds), 'square', 'amod', '2', '70', 'tremolo', '3', '40', 'gain', '-3'])


def make_inputs(input_dir):
    os.makedirs(input_dir, exist_ok=True)
    files = {name: os.path.join(input_dir, name) for name in (
        'short-3s.mp3', 'cbr-10h-noxing.mp3', 'vbr-10h-noxing.mp3',
        'loop-cbr-lame.mp3', 'loop-cbr-nolame.mp3', 'loop-vbr-xing.mp3', 'loop-vbr-noxing.mp3')}
    if all(os.path.exists(p) for p in files.values()):
        return files
    with tempfile.TemporaryDirectory(dir=input_dir) as tmp:
        short = os.path.join(tmp, 'short.wav')
        music(short, 3, 220)
        run(['lame', '--quiet', '-b', '128', '--cbr', short, files['short-3s.mp3']])
        run(['lame', '--quiet', '-b', '320', '--cbr', short, files['loop-cbr-lame.mp3']])
        run(['lame', '--quiet', '-b', '320', '--cbr', '-t', short, files['loop-cbr-nolame.mp3']])
        run(['lame', '--quiet', '-V', '2', short, files['loop-vbr-xing.mp3']])
        run(['lame', '--quiet', '-V', '2', '-t', short, files['loop-vbr-noxing.mp3']])
        segment = os.path.join(tmp, 'segment.wav')
        music(segment, SEGMENT_SECONDS, 330)
        copies = HOURS * 3600 // SEGMENT_SECONDS
        for name, options in (('cbr-10h-noxing.mp3', ['-b', '128', '--cbr', '-t']),
                              ('vbr-10h-noxing.mp3', ['-V', '2', '-t'])):
            encoded = os.path.join(tmp, name)
            run(['lame', '--quiet', *options, segment, encoded])
            data = open(encoded, 'rb').read()
            with open(files[name] + '.part', 'wb') as out:
                for _ in range(copies):
                    out.write(data)
            os.rename(files[name] + '.part', files[name])
    return files


def drop_all_caches():
    try:
        with open('/proc/sys/vm/drop_caches', 'w') as f:
            f.write('3\n')
        return True
    except OSError:
        return False


def values(text):
    return {k: float(v) for k, v in (line.split() for line in text.splitlines())}


def child(cmd, output, real_time=False):
    """Runs cmd with the disk driver: at once (1 ms a buffer) for the open, in real time
    for the loop, where a driver racing through the buffer would outrun the decoder on a
    loaded machine and count its underruns as the loop's silence."""
    env = dict(os.environ, SDL_AUDIODRIVER='disk', SDL_DISKAUDIOFILE=output)
    env.pop('SDL_DISKAUDIODELAY', None)
    if not real_time:
        env['SDL_DISKAUDIODELAY'] = '1'
    proc = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if proc.returncode != 0:
        raise SystemExit(f'failed: {" ".join(cmd)}')
    return values(proc.stdout.decode())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--before', default='main', help='revision to compare with')
    parser.add_argument('--rounds', type=int, default=3)
    parser.add_argument('--build', default=os.path.join(ROOT, 'build', 'bench-media-open'))
    args = parser.parse_args()
    programs = build_revisions(args.build, args.before)
    files = make_inputs(os.path.join(args.build, 'input'))
    dropped = drop_all_caches()
    print(f'cold: {"all caches dropped" if dropped else "only the file dropped from the cache (drop_caches not writable)"}')
    print(f'load average: {os.getloadavg()[0]:.2f}, {os.cpu_count()} CPUs')

    results = {}
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'out.raw')
        for _ in range(args.rounds):
            for name in ('short-3s.mp3', 'cbr-10h-noxing.mp3', 'vbr-10h-noxing.mp3'):
                path = files[name]
                for revision, (open_program, _) in programs.items():
                    for mode in ('component', 'program'):
                        for temperature in ('warm', 'cold'):
                            if temperature == 'warm':
                                run(['cat', path], stdout=subprocess.DEVNULL)
                            else:
                                drop_all_caches()
                            v = child([open_program, path, out, mode, temperature], out)
                            results.setdefault((name, revision, mode, temperature), []).append(v)
            for name in ('loop-cbr-lame.mp3', 'loop-cbr-nolame.mp3', 'loop-vbr-xing.mp3',
                         'loop-vbr-noxing.mp3'):
                v = child([programs['after'][1], 'loop-gap', files[name], out], out, True)
                results.setdefault((name, 'after'), []).append(v)
                old = child([programs['before'][1], 'repeat-gap', files[name], out], out, True)
                old['loop_gap_ms'] = old['repeat_gap_ms'] - v['own_silence_ms']
                results.setdefault((name, 'before'), []).append(old)

    def median(key, field):
        return statistics.median(r[field] for r in results[key])

    print(f'\nOpen to first sound (ms), medians of {args.rounds} rounds; before = {args.before}')
    header = ('file', 'opened as', 'warm before', 'warm after', 'cold before', 'cold after',
              'length final after (ms)', 'length at play / final (s), after')
    rows = []
    for name in ('short-3s.mp3', 'cbr-10h-noxing.mp3', 'vbr-10h-noxing.mp3'):
        for mode in ('component', 'program'):
            cells = [name, mode]
            for temperature in ('warm', 'cold'):
                for revision in ('before', 'after'):
                    cells.append(f"{median((name, revision, mode, temperature), 'open_to_sound_ms'):.1f}")
            after_cold = (name, 'after', mode, 'cold')
            cells.append(f"{median(after_cold, 'length_final_ms'):.0f} cold, "
                         f"{median((name, 'after', mode, 'warm'), 'length_final_ms'):.0f} warm")
            cells.append(f"{median(after_cold, 'length_at_play_s'):.2f} / "
                         f"{median(after_cold, 'length_s'):.2f}")
            rows.append(tuple(cells))
    table(header, rows)

    print(f'\nSilence at the loop point beyond the file\'s own (ms), medians of {args.rounds}')
    rows = []
    for name in ('loop-cbr-lame.mp3', 'loop-cbr-nolame.mp3', 'loop-vbr-xing.mp3',
                 'loop-vbr-noxing.mp3'):
        rows.append((name, f"{median((name, 'before'), 'loop_gap_ms'):.2f}",
                     f"{median((name, 'after'), 'loop_gap_ms'):.2f}",
                     f"{median((name, 'after'), 'own_silence_ms'):.2f}"))
    table(('file', 'before (restart on stop)', 'after (loop)', "file's own silence"), rows)
    return 0


def table(header, rows):
    widths = [max(len(str(r[i])) for r in [header] + rows) for i in range(len(header))]
    for row in [header] + rows:
        print(' | '.join(str(cell).ljust(w) for cell, w in zip(row, widths)))


if __name__ == '__main__':
    sys.exit(main())
