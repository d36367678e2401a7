#!/usr/bin/env python3
"""Writes the small songs the song tests read, into tests/fixtures/song/.

Every file is made here byte by byte, so each one shows exactly the case it is
named after. The golden dumps beside them (*.dump, *.err, and *.warn for what a loaded song
was warned about) are the output of
velmora-dump on these files, checked by hand when a case is added:
    scripts/make-song-fixtures.py && scripts/make-song-fixtures.py --golden build-song/tools/velmora-dump
"""
import os
import struct
import subprocess
import sys

from smf_writer import header, meta, smf, sysex, tempo, track_from_deltas as track

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "fixtures", "song")
# Every golden dump also answers these conversions.
QUERIES = ["--tick-to-ms", "0", "--tick-to-ms", "480", "--tick-to-ms", "1440",
           "--ms-to-tick", "500", "--ms-to-tick", "1250"]


GS_RESET = bytes([0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7])


def format0():
    # One track with every status class, running status across channel
    # messages, and a text event that names the song.
    return smf(0, 480, [track([
        (0, meta(0x01, b"My Song")),
        (0, tempo(500000)),
        (0, meta(0x58, bytes([6, 3, 24, 8]))),
        (0, sysex(GS_RESET)),
        (0, bytes([0xC0, 5])),
        (0, bytes([0x92, 60, 100])),
        (0, bytes([64, 90])),            # running status: note on, channel 3
        (240, bytes([0xB2, 7, 96])),
        (240, bytes([0x82, 60, 0])),
        (0, bytes([64, 0])),             # running status: note off
        (0, bytes([0xE2, 0, 64])),
        (0, bytes([0xD2, 40])),
        (0, bytes([0xA2, 64, 10])),
        (480, bytes([0x99, 36, 120])),
        (480, bytes([0x99, 36, 0])),
    ])])


def format1():
    # A conductor track with a tempo at tick 0 and a change later; the name
    # of the first track titles the song; notes in two tracks.
    conductor = track([
        (0, meta(0x03, b"Conductor Name")),
        (0, tempo(600000)),
        (0, meta(0x58, bytes([3, 2, 24, 8]))),
        (1920, tempo(400000)),
    ])
    piano = track([
        (0, meta(0x03, b"Piano")),
        (0, bytes([0xC0, 0])),
        (0, bytes([0x90, 60, 100])),
        (480, bytes([0x80, 60, 64])),
        (1440, bytes([0x90, 67, 100])),
        (960, bytes([0x80, 67, 64])),
    ])
    bass = track([
        (0, bytes([0xC1, 33])),
        (960, bytes([0x91, 36, 90])),
        (0, bytes([38, 90])),
        (960, bytes([36, 0])),
        (0, bytes([38, 0])),
    ])
    return smf(1, 480, [conductor, piano, bass])


def tempo_in_later_track():
    # The tempo change sits in the second track; the first track's events
    # after it are still timed by it.
    first = track([(0, bytes([0x90, 60, 100])), (960, bytes([0x80, 60, 0])), (960, bytes([0x90, 62, 100]))])
    second = track([(960, tempo(250000))])
    return smf(1, 480, [first, second])


def smpte():
    # 25 frames of 40 ticks: 1000 ticks a second. The tempo event is kept
    # but times nothing.
    division = ((256 - 25) << 8) | 40
    return smf(0, division, [track([
        (0, tempo(250000)),
        (0, bytes([0x90, 60, 100])),
        (1000, bytes([0x80, 60, 0])),
        (500, bytes([0x90, 62, 100])),
    ])])


def no_title():
    return smf(0, 96, [track([(0, bytes([0x90, 60, 100])), (96, bytes([0x80, 60, 0]))])])


def sjis_title():
    # "テスト曲" as the code page of the songs' home systems writes it.
    return smf(0, 480, [track([(0, meta(0x01, "テスト曲".encode("cp932"))), (0, bytes([0x90, 60, 1]))])])


def truncated():
    # The chunk claims more bytes than the file holds and the last note is
    # cut off: the complete events play.
    full = smf(0, 480, [track([(0, bytes([0x90, 60, 100])), (480, bytes([0x80, 60, 0])),
                               (0, bytes([0x90, 64, 100]))])])
    return full[:-len(b"\x00\xff\x2f\x00") - 1]


def unknown_chunk():
    # A chunk of another kind before the track is skipped.
    return (header(0, 1, 480) + b"XFIH" + struct.pack(">I", 3) + b"abc"
            + track([(0, bytes([0x90, 60, 100])), (480, bytes([0x80, 60, 0]))]))


def bad_running():
    # A data byte where a track begins: no status to run on.
    return smf(1, 480, [track([(0, bytes([0x90, 60, 100]))]), track([(0, bytes([60, 100]))])])


def bad_status():
    # A track that begins with a data byte.
    return smf(0, 480, [track([(0, bytes([60, 100]))])])


def running_after_meta():
    # Running status right after a meta and a system exclusive event, as
    # many files in the wild are written: the notes keep their status.
    return smf(0, 480, [track([(0, bytes([0x90, 60, 100])), (0, tempo(500000)), (240, bytes([64, 100])),
                               (0, sysex(GS_RESET)), (240, bytes([60, 0]))])])


def undefined_status():
    # System common and real-time bytes inside a track are skipped with
    # their data; their delta times still count.
    return smf(0, 480, [track([(0, bytes([0x90, 60, 100])), (120, bytes([0xF2, 0x10, 0x20])),
                               (120, bytes([0xF8])), (0, bytes([0xF1, 0x05])), (240, bytes([0x80, 60, 0]))])])


def track_length_off():
    # The first track's length is one byte short, the second's 40 bytes
    # too long: every track is found again by its tag.
    tracks = [track([(0, tempo(600000)), (0, meta(0x03, b"Off"))]),
              track([(0, bytes([0x90, 60, 100])), (480, bytes([0x80, 60, 0]))]),
              track([(0, bytes([0x91, 64, 100])), (480, bytes([0x81, 64, 0]))]),
              track([(0, bytes([0x92, 67, 100])), (960, bytes([0x82, 67, 0]))])]

    def with_length(chunk, delta):
        return chunk[:4] + struct.pack(">I", len(chunk) - 8 + delta) + chunk[8:]
    return header(1, 4, 480) + with_length(tracks[0], -1) + with_length(tracks[1], 40) + tracks[2] + tracks[3]


def header_length():
    # A header length field of 0 over the usual six header bytes.
    song = smf(0, 480, [track([(0, bytes([0x90, 60, 100])), (480, bytes([0x80, 60, 0]))])])
    return song[:4] + struct.pack(">I", 0) + song[8:]


def no_track():
    # A header and a chunk of another kind, but no track: no song.
    return header(1, 1, 480) + b"XFIH" + struct.pack(">I", 3) + b"abc"


def rmi(song):
    # RIFF form RMID with one data chunk: the song starts at offset 20.
    data = b"data" + struct.pack("<I", len(song)) + song
    body = b"RMID" + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


FIXTURES = {
    "format0.mid": format0,
    "format1.mid": format1,
    "tempo_in_later_track.mid": tempo_in_later_track,
    "smpte.mid": smpte,
    "no_title.mid": no_title,
    "sjis_title.mid": sjis_title,
    "truncated.mid": truncated,
    "unknown_chunk.mid": unknown_chunk,
    "bad_running.mid": bad_running,
    "bad_status.mid": bad_status,
    "running_after_meta.mid": running_after_meta,
    "undefined_status.mid": undefined_status,
    "track_length_off.mid": track_length_off,
    "header_length.mid": header_length,
    "no_track.mid": no_track,
    "wrapped.rmi": lambda: rmi(format1()),
}


def write_fixtures():
    os.makedirs(OUT, exist_ok=True)
    for name, make in FIXTURES.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(make())


def write_golden(tool):
    import tempfile
    with tempfile.TemporaryDirectory() as work:
        for name in FIXTURES:
            r = subprocess.run([tool, "--work-dir", work] + QUERIES + [os.path.join(OUT, name)],
                               capture_output=True)
            base = os.path.join(OUT, name)
            if r.returncode == 0:
                with open(base + ".dump", "wb") as f:
                    f.write(r.stdout)
                if r.stderr:
                    with open(base + ".warn", "wb") as f:
                        f.write(r.stderr)
            else:
                with open(base + ".err", "wb") as f:
                    f.write(r.stderr)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--golden":
        write_golden(sys.argv[2])
    else:
        write_fixtures()
