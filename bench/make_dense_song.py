#!/usr/bin/env python3
"""Writes a dense Standard MIDI File for the display benchmarks.

Sixteen channels play at once for the given length: chords every 60 ms on
every channel (the drum channel too), with modulation, expression, pan and
pitch bend moving all the time, so that every drawing step has work on
every pass. Usage: make_dense_song.py OUT.mid [SECONDS]
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from smf_writer import meta, smf, sysex, tempo, track_from_ticks  # noqa: E402


def main():
    out = sys.argv[1]
    seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 120
    tpq = 480
    us_per_quarter = 500000  # 120 BPM: 960 ticks a second
    ticks_per_ms = tpq * 1000 / us_per_quarter
    end = int(seconds * 1000 * ticks_per_ms)

    conductor = [
        (0, meta(0x03, b"Dense display test")),
        (0, tempo(us_per_quarter)),
        (0, meta(0x58, bytes([4, 2, 24, 8]))),
        # GS reset, then XG on: both marks light.
        (0, sysex(bytes([0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7]))),
        (10, sysex(bytes([0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7]))),
    ]
    tracks = [track_from_ticks(conductor)]
    step = int(60 * ticks_per_ms)
    for ch in range(16):
        ev = [
            (0, bytes([0xC0 | ch, (ch * 8) % 128])),
            (0, bytes([0xB0 | ch, 7, 100])),
            (0, bytes([0xB0 | ch, 91, 40 + ch])),
            (0, bytes([0xB0 | ch, 93, 20 + ch])),
        ]
        k = 0
        t = 20
        while t < end:
            base = 24 + ((k * 7 + ch * 5) % 72)
            for i, off in enumerate((0, 4, 7)):
                note = base + off
                ev.append((t + i, bytes([0x90 | ch, note, 70 + (k % 50)])))
                ev.append((t + step - 2, bytes([0x80 | ch, note, 0])))
            ev.append((t, bytes([0xB0 | ch, 1, (k * 3) % 128])))
            ev.append((t, bytes([0xB0 | ch, 11, 64 + (k % 64)])))
            ev.append((t, bytes([0xB0 | ch, 10, (k * 5 + ch * 8) % 128])))
            bend = (k * 300) % 16384
            ev.append((t, bytes([0xE0 | ch, bend & 0x7F, bend >> 7])))
            k += 1
            t += step
        tracks.append(track_from_ticks(ev))

    with open(out, "wb") as f:
        f.write(smf(1, tpq, tracks))


if __name__ == "__main__":
    main()
