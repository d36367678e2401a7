#!/usr/bin/env python3
"""Writes data/demo.mid, Velmora's own demo piece: "Velmora Demo", about 50
seconds in C major for a General MIDI synthesizer.

Format 1: a conductor track (title, GS reset, 4/4, tempo 100 with a lift to
104 for the second section and a slowing down over the last two bars), then
melody (piano), strings pad, fingered bass, harp arpeggios and drums. Note-offs
are note-ons of velocity 0 in running status, as most sequencers write them.
"""
import os

from smf_writer import meta, smf, sysex, tempo, track_chunk, vlq

TPQ = 480
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "demo.mid")


class Track:
    def __init__(self, name):
        self.events = []  # (tick, order, bytes)
        self.meta(0, 0x03, name.encode("ascii"))

    def add(self, tick, data):
        self.events.append((int(tick), len(self.events), bytes(data)))

    def meta(self, tick, kind, body):
        self.add(tick, meta(kind, body))

    def note(self, channel, start, length, key, velocity):
        self.add(start, [0x90 | channel, key, velocity])
        # Releases sort before starts at the same tick (order -1), so a
        # repeated key is released before it sounds again.
        self.events.append((int(start + length), -1, bytes([0x90 | channel, key, 0])))

    def encode(self):
        out, last, running = bytearray(), 0, None
        for tick, _, data in sorted(self.events, key=lambda e: (e[0], e[1] >= 0, e[1])):
            out += vlq(tick - last)
            last = tick
            if data[0] < 0xF0 and data[0] == running:
                out += data[1:]
            else:
                out += data
            running = data[0] if data[0] < 0xF0 else None
        return track_chunk(out)


BAR = 4 * TPQ
START = TPQ  # one beat of quiet after the GS reset
C, G, AM, F, EM, DM = "C", "G", "Am", "F", "Em", "Dm"
TRIADS = {C: (60, 64, 67), G: (55, 59, 62), AM: (57, 60, 64), F: (53, 57, 60), EM: (52, 55, 59), DM: (50, 53, 57)}

INTRO = [C, G]
SECTION_A = [C, G, AM, F, C, G, F, C]
SECTION_B = [AM, EM, F, C, DM, G, C, C]
OUTRO = [F, C]
CHORDS = INTRO + SECTION_A + SECTION_B + OUTRO

# (beats, key) per bar; 0 is a rest.
MELODY_A = [
    [(1, 76), (0.5, 74), (0.5, 72), (1, 74), (1, 76)],
    [(3, 74), (1, 71)],
    [(1, 72), (1, 76), (1, 81), (1, 79)],
    [(2, 77), (1, 76), (1, 72)],
    [(1, 76), (0.5, 79), (0.5, 76), (1, 74), (1, 72)],
    [(1, 74), (1, 71), (2, 67)],
    [(1, 69), (1, 72), (1, 77), (1, 76)],
    [(4, 72)],
]
MELODY_B = [
    [(0.5, 69), (0.5, 72), (1, 76), (1, 76), (1, 74)],
    [(2, 71), (1, 67), (1, 71)],
    [(1, 72), (1, 69), (1, 77), (1, 76)],
    [(3, 76), (1, 79)],
    [(1, 77), (1, 76), (1, 74), (1, 77)],
    [(2, 74), (1, 71), (1, 74)],
    [(2, 72), (1, 76), (1, 79)],
    [(4, 84)],
]
MELODY_OUTRO = [[(2, 81), (2, 77)], [(4, 76)]]


def bar_start(i):
    return START + i * BAR


def build():
    conductor = Track("Velmora Demo")
    conductor.meta(0, 0x02, b"(c) the Velmora authors")
    gs_reset = bytes([0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7])
    conductor.add(0, sysex(gs_reset))
    conductor.meta(0, 0x58, bytes([4, 2, 24, 8]))
    conductor.add(0, tempo(600000))                           # 100 per minute
    b_start = len(INTRO) + len(SECTION_A)
    conductor.add(bar_start(b_start), tempo(576923))          # 104 for the lift
    last = len(CHORDS) - 2
    for beat, bpm in enumerate([100, 97, 94, 91, 88, 85, 82, 78]):     # slowing down to the end
        conductor.add(bar_start(last) + beat * TPQ, tempo(60000000 // bpm))

    piano, pad, bass, harp, drums = (Track(n) for n in ("Piano", "Strings", "Bass", "Harp", "Drums"))
    setup = [(piano, 0, 0, 100, 64, 40), (pad, 1, 48, 78, 40, 60), (bass, 2, 33, 100, 64, 20),
             (harp, 3, 46, 70, 88, 50), (drums, 9, 0, 96, 64, 40)]
    for track, ch, program, volume, pan, reverb in setup:
        track.add(0, [0xB0 | ch, 7, volume])
        track.add(0, [0xB0 | ch, 10, pan])
        track.add(0, [0xB0 | ch, 91, reverb])
        track.add(0, [0xC0 | ch, program])
    pad.add(0, [0xB1, 93, 30])

    melody = MELODY_A + MELODY_B + MELODY_OUTRO
    for i, bar in enumerate(melody):
        t = bar_start(len(INTRO) + i)
        for beats, key in bar:
            length = int(beats * TPQ)
            if key:
                accent = 96 if (t - START) % BAR == 0 else 84
                piano.note(0, t, length - 20, key, accent)
            t += length

    for i, chord in enumerate(CHORDS):
        t = bar_start(i)
        root, third, fifth = TRIADS[chord]
        final = i == len(CHORDS) - 1
        pad.note(1, t, BAR * (2 if final else 1) - 10, root, 58)
        pad.note(1, t, BAR * (2 if final else 1) - 10, third, 54)
        pad.note(1, t, BAR * (2 if final else 1) - 10, fifth, 54)
        low = root - 24 if root - 24 >= 28 else root - 12
        bass.note(2, t, 2 * TPQ - 40, low, 100)
        if final:
            bass.note(2, t + 2 * TPQ, 4 * TPQ, low, 90)
            continue
        bass.note(2, t + 2 * TPQ, TPQ + TPQ // 2 - 40, low + 7, 90)
        bass.note(2, t + 3 * TPQ + TPQ // 2, TPQ // 2 - 20, low + 12, 84)
        if i >= len(INTRO):
            pattern = [root, fifth, root + 12, third + 12, fifth + 12, third + 12, root + 12, fifth]
            for k, key in enumerate(pattern):
                harp.note(3, t + k * TPQ // 2, TPQ // 2, key, 60 if k % 2 == 0 else 50)

    KICK, SNARE, HAT, OPEN_HAT, CRASH = 36, 38, 42, 46, 49
    for i in range(len(CHORDS)):
        t = bar_start(i)
        final = i == len(CHORDS) - 1
        if i in (len(INTRO), b_start) or final:
            drums.note(9, t, TPQ, CRASH, 100)
        if final:
            drums.note(9, t, TPQ, KICK, 110)
            continue
        for k in range(8):
            hat = OPEN_HAT if (k == 7 and i % 4 == 3) else HAT
            drums.note(9, t + k * TPQ // 2, TPQ // 4, hat, 70 if k % 2 == 0 else 52)
        if i < len(INTRO):
            continue
        drums.note(9, t, TPQ // 2, KICK, 104)
        drums.note(9, t + 2 * TPQ, TPQ // 2, KICK, 96)
        drums.note(9, t + 2 * TPQ + TPQ // 2, TPQ // 2, KICK, 80)
        drums.note(9, t + TPQ, TPQ // 2, SNARE, 96)
        drums.note(9, t + 3 * TPQ, TPQ // 2, SNARE, 100)

    tracks = [conductor, piano, pad, bass, harp, drums]
    return smf(1, TPQ, [t.encode() for t in tracks])


if __name__ == "__main__":
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "wb") as f:
        f.write(build())
