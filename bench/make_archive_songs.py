#!/usr/bin/env python3
"""Writes songs shaped like the ones users keep in LZH archives, for the
archive benchmarks: GS-era arrangements of 2 to 5 minutes on 6 to 14 tracks,
sections repeated with small changes (velocities, fills, controller moves),
which is how real songs compress. Sizes come out at about 10 to 150 KB, 50 KB on average.
Usage: make_archive_songs.py OUT_FOLDER [COUNT]
"""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from smf_writer import meta, smf, sysex, tempo, track_from_ticks  # noqa: E402

GS_RESET = bytes([0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7])


def song(rng, index):
    tpq = 480
    bar = tpq * 4
    bpm = rng.randint(90, 170)
    seconds = rng.randint(110, 280)
    bars = int(seconds * bpm / 60 / 4)
    conductor = [(0, meta(0x03, ("Song %03d" % index).encode())), (0, tempo(60000000 // bpm)),
                 (0, meta(0x58, bytes([4, 2, 24, 8]))), (0, sysex(GS_RESET))]
    tracks = [track_from_ticks(conductor)]
    for ch in range(rng.randint(6, 14)):
        ev = [(0, bytes([0xB0 | ch, 0, rng.choice([0, 8, 16])])), (0, bytes([0xC0 | ch, rng.randint(0, 127)])),
              (0, bytes([0xB0 | ch, 7, rng.randint(70, 110)])), (0, bytes([0xB0 | ch, 10, rng.randint(20, 108)])),
              (0, bytes([0xB0 | ch, 91, rng.randint(0, 60)]))]
        density = rng.choice([1, 2, 4, 4, 8])  # notes per bar
        pattern_bars = rng.choice([1, 2, 4])
        root = rng.randint(36, 72) if ch != 9 else 35
        pattern = [(rng.randrange(0, bar * pattern_bars, bar // density), root + rng.choice([0, 2, 3, 5, 7, 9, 12]),
                    rng.choice([bar // density, bar // density // 2 or 1])) for _ in range(density * pattern_bars)]
        sections = [rng.randint(0, 5) for _ in range(bars // (pattern_bars * 4) + 1)]
        for b in range(0, bars, pattern_bars):
            shift = sections[b // (pattern_bars * 4)] if ch != 9 else 0
            for at, note, length in pattern:
                t = b * bar + at
                vel = max(1, min(127, 90 + rng.randint(-12, 12)))
                n = max(0, min(127, note + shift))
                ev.append((t, bytes([0x90 | ch, n, vel])))
                ev.append((t + length - 10, bytes([0x80 | ch, n, 0x40])))
            if rng.random() < 0.3:  # an expression swell now and then
                for k in range(0, bar, bar // 16):
                    ev.append((b * bar + k, bytes([0xB0 | ch, 11, 80 + k * 40 // bar])))
            if ch != 9 and rng.random() < 0.1:
                for k in range(0, bar // 2, 30):
                    v = 8192 + int(2000 * (k / (bar / 2)))
                    ev.append((b * bar + k, bytes([0xE0 | ch, v & 0x7F, v >> 7])))
        tracks.append(track_from_ticks(ev))
    return smf(1, tpq, tracks)


def main():
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    os.makedirs(out, exist_ok=True)
    rng = random.Random(1998)
    for i in range(count):
        with open(os.path.join(out, "song%03d.mid" % i), "wb") as f:
            f.write(song(rng, i))


if __name__ == "__main__":
    main()
