#!/usr/bin/env python3
"""Writes a dense General MIDI band song, for setting the built-in
synthesizer's gain (SynthGain).

Eleven parts play at once, as a busy arrangement of the kind the player's
users own: drums (kick, snare, hi-hat in eighths, crash at each phrase),
fingered bass in eighths, piano chords, a strings pad, a brass section
stabbing on the off-beats, a lead melody with a harmony, organ, guitar
arpeggios and a choir pad. Volumes 100, expression 127, reverb 40 and chorus
10, velocities between 80 and 120: a loud song, not a stress test.
Usage: make_gm_band_song.py OUT.mid [BARS]
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from smf_writer import meta, smf, sysex, tempo, track_from_ticks  # noqa: E402

TPQ = 480
BAR = 4 * TPQ
EIGHTH = TPQ // 2
# C - Am - F - G, the chords' roots as MIDI notes of the bass octave.
PROGRESSION = [(36, (0, 4, 7)), (33, (0, 3, 7)), (29, (0, 4, 7)), (31, (0, 4, 7))]


def note(ev, ch, tick, length, key, vel):
    ev.append((tick, bytes([0x90 | ch, key, vel])))
    ev.append((tick + length - 1, bytes([0x80 | ch, key, 0])))


def part(ch, program, bars, play):
    ev = [(0, bytes([0xC0 | ch, program])), (0, bytes([0xB0 | ch, 7, 100])), (0, bytes([0xB0 | ch, 11, 127])),
          (0, bytes([0xB0 | ch, 91, 40])), (0, bytes([0xB0 | ch, 93, 10]))]
    for bar in range(bars):
        root, chord = PROGRESSION[bar % 4]
        play(ev, bar * BAR, bar, root, chord)
    return track_from_ticks(ev)


def main():
    out = sys.argv[1]
    bars = int(sys.argv[2]) if len(sys.argv) > 2 else 32

    def drums(ev, t, bar, root, chord):
        for i in range(8):
            note(ev, 9, t + i * EIGHTH, EIGHTH, 42, 90 + 10 * (i % 2 == 0))   # closed hi-hat
        for beat in (0, 2):
            note(ev, 9, t + beat * TPQ, TPQ, 36, 120)                          # kick
        note(ev, 9, t + 3 * EIGHTH, EIGHTH, 36, 100)
        for beat in (1, 3):
            note(ev, 9, t + beat * TPQ, TPQ, 38, 115)                          # snare
        if bar % 4 == 0:
            note(ev, 9, t, BAR, 49, 120)                                       # crash

    def bass(ev, t, bar, root, chord):
        for i in range(8):
            note(ev, 1, t + i * EIGHTH, EIGHTH, root + (12 if i % 4 == 3 else 0), 110)

    def piano(ev, t, bar, root, chord):
        for beat in range(4):
            for off in chord:
                note(ev, 2, t + beat * TPQ, TPQ, root + 24 + off, 95)

    def strings(ev, t, bar, root, chord):
        for off in chord + (12,):
            note(ev, 3, t, BAR, root + 36 + off, 90)

    def brass(ev, t, bar, root, chord):
        for beat in range(4):
            for off in chord:
                note(ev, 4, t + beat * TPQ + EIGHTH, EIGHTH, root + 36 + off, 105)

    melody = [0, 2, 4, 7, 9, 7, 4, 2]

    def lead(ev, t, bar, root, chord):
        for i, step in enumerate(melody):
            note(ev, 5, t + i * EIGHTH, EIGHTH, root + 48 + step, 115)

    def harmony(ev, t, bar, root, chord):
        for i, step in enumerate(melody):
            note(ev, 6, t + i * EIGHTH, EIGHTH, root + 44 + step, 100)

    def organ(ev, t, bar, root, chord):
        for half in range(2):
            for off in chord:
                note(ev, 7, t + half * 2 * TPQ, 2 * TPQ, root + 24 + off, 85)

    def guitar(ev, t, bar, root, chord):
        for i in range(8):
            note(ev, 8, t + i * EIGHTH, EIGHTH, root + 24 + (chord + (12,))[i % 4], 95)

    def choir(ev, t, bar, root, chord):
        for off in chord:
            note(ev, 10, t, BAR, root + 48 + off, 80)

    def pad(ev, t, bar, root, chord):
        for off in chord:
            note(ev, 11, t, BAR, root + 24 + off, 85)

    conductor = [
        (0, meta(0x03, b"GM band")),
        (0, tempo(500000)),  # 120 BPM
        (0, meta(0x58, bytes([4, 2, 24, 8]))),
        (0, sysex(bytes([0x7E, 0x7F, 0x09, 0x01, 0xF7]))),  # GM system on
    ]
    tracks = [track_from_ticks(conductor),
              part(9, 0, bars, drums), part(1, 33, bars, bass), part(2, 0, bars, piano),
              part(3, 48, bars, strings), part(4, 61, bars, brass), part(5, 80, bars, lead),
              part(6, 81, bars, harmony), part(7, 16, bars, organ), part(8, 25, bars, guitar),
              part(10, 52, bars, choir), part(11, 88, bars, pad)]
    with open(out, "wb") as f:
        f.write(smf(1, TPQ, tracks))


if __name__ == "__main__":
    main()
