#!/usr/bin/env bash
# A small seed corpus for the media fuzzer: make-seeds.sh OUT_DIR
# Tiny streams of each kind the player meets, some with tags in front and behind.
set -euo pipefail
out=$1
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -R -n -b 16 -r 44100 -c 2 "$work/a.wav" synth 0.15 sine 440 sine 660
sox -R -n -b 16 -r 8000 -c 1 "$work/b.wav" synth 0.3 sine 400
sox -R -n -b 16 -r 22050 -c 2 "$work/c.wav" synth 0.2 whitenoise
lame --quiet -b 128 "$work/a.wav" "$out/cbr.mp3"
lame --quiet -V 4 "$work/c.wav" "$out/vbr.mp3"
lame --quiet -V 4 -t "$work/c.wav" "$out/vbr-noxing.mp3"
lame --quiet -b 8 -m m "$work/b.wav" "$out/mpeg25.mp3"
lame --quiet --freeformat -b 160 "$work/a.wav" "$out/free.mp3"
lame --quiet -p -b 64 "$work/a.wav" "$out/crc.mp3"
sox -R "$work/a.wav" -C 64 "$out/layer2.mp2"
python3 - "$out" <<'PY'
import os, sys
out = sys.argv[1]
cbr = open(os.path.join(out, 'cbr.mp3'), 'rb').read()

def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])

def frame(version, fid, body):
    size = syncsafe(len(body)) if version == 4 else len(body).to_bytes(4, 'big')
    return fid + size + b'\0\0' + body

def tag(version, frames, flags=0):
    body = b''.join(frames)
    return b'ID3' + bytes([version, 0, flags]) + syncsafe(len(body)) + body

utf16 = b'\x01' + 'Žluťoučký kůň'.encode('utf-16')
v23 = tag(3, [frame(3, b'TIT2', utf16), frame(3, b'TCON', b'\x00(17)'),
              frame(3, b'APIC', b'\x00image/png\x00\x03\x00' + b'\x89PNG' * 50),
              frame(3, b'COMM', b'\x00eng\x00A comment')])
v24 = tag(4, [frame(4, b'TIT2', b'\x03' + 'Příliš'.encode()), frame(4, b'TDRC', b'\x032021')])
v1 = b'TAG' + 'Žluťoučký'.encode('cp1250').ljust(30, b'\0') + b'Artist'.ljust(30, b'\0') \
    + b'Album'.ljust(30, b'\0') + b'1999' + b'Comment'.ljust(28, b'\0') + b'\x00\x05' + b'\x11'
open(os.path.join(out, 'v23.mp3'), 'wb').write(v23 + cbr)
open(os.path.join(out, 'v24-v1.mp3'), 'wb').write(v24 + cbr + v1)
open(os.path.join(out, 'unsync.mp3'), 'wb').write(tag(3, [frame(3, b'TIT2', b'\x00\xff\x00x')], 0x80) + cbr)
open(os.path.join(out, 'huge-tag.mp3'), 'wb').write(b'ID3\x03\x00\x00' + syncsafe(0x0FFFFFFF) + cbr[:2000])
half = len(cbr) // 2
open(os.path.join(out, 'junk.mp3'), 'wb').write(cbr[:half] + bytes(range(256)) * 4 + cbr[half:])
open(os.path.join(out, 'truncated.mp3'), 'wb').write(cbr[:len(cbr) * 2 // 3])
PY
