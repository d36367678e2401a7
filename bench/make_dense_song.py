#!/usr/bin/env python3
"""Writes a dense Standard MIDI File for the display benchmarks.

Sixteen channels play at once for the given length: chords every 60 ms on
every channel (the drum channel too), with modulation, expression, pan and
pitch bend moving all the time, so that every drawing step has work on
every pass. Usage: make_dense_song.py OUT.mid [SECONDS]
"""
import struct
import sys


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def track(events):
    """events: (tick, bytes) in any order; returns an MTrk chunk."""
    events.sort(key=lambda e: e[0])
    data = bytearray()
    last = 0
    for tick, msg in events:
        data += vlq(tick - last) + msg
        last = tick
    data += vlq(0) + b"\xFF\x2F\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


def main():
    out = sys.argv[1]
    seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 120
    tpq = 480
    tempo = 500000  # 120 BPM: 960 ticks a second
    ticks_per_ms = tpq * 1000 / tempo
    end = int(seconds * 1000 * ticks_per_ms)

    conductor = [
        (0, b"\xFF\x03" + vlq(len(b"Dense display test")) + b"Dense display test"),
        (0, b"\xFF\x51\x03" + struct.pack(">I", tempo)[1:]),
        (0, b"\xFF\x58\x04\x04\x02\x18\x08"),
        # GS reset, then XG on: both marks light.
        (0, b"\xF0\x0A\x41\x10\x42\x12\x40\x00\x7F\x00\x41\xF7"),
        (10, b"\xF0\x08\x43\x10\x4C\x00\x00\x7E\x00\xF7"),
    ]
    tracks = [track(conductor)]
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
        tracks.append(track(ev))

    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), tpq)
    with open(out, "wb") as f:
        f.write(header + b"".join(tracks))


if __name__ == "__main__":
    main()
