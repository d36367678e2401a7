"""Small pieces for writing Standard MIDI Files byte by byte.

Shared by the generators of the demo song, the song test fixtures and the
benchmark's dense song, so that all of them encode lengths, meta events and
chunks the same way. Nothing here checks or normalises an event: the fixture
generator writes broken files on purpose.
"""
import struct

END_OF_TRACK = b"\xFF\x2F\x00"


def vlq(n):
    """A variable-length quantity: seven bits a byte, most significant first."""
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def meta(kind, body):
    return bytes([0xFF, kind]) + vlq(len(body)) + body


def tempo(us_per_quarter):
    return meta(0x51, us_per_quarter.to_bytes(3, "big"))


def sysex(body):
    """An F0 event; body holds everything after F0, the closing F7 included."""
    return b"\xF0" + vlq(len(body)) + body


def track_chunk(data):
    """Wraps encoded events in an MTrk chunk, ending the track at delta 0."""
    data = bytes(data) + vlq(0) + END_OF_TRACK
    return b"MTrk" + struct.pack(">I", len(data)) + data


def track_from_deltas(events):
    """events: (delta, raw event bytes) in playing order."""
    return track_chunk(b"".join(vlq(d) + e for d, e in events))


def track_from_ticks(events):
    """events: (absolute tick, raw event bytes) in any order; events on the
    same tick keep the order they were given in."""
    data = bytearray()
    last = 0
    for tick, msg in sorted(events, key=lambda e: e[0]):
        data += vlq(tick - last) + msg
        last = tick
    return track_chunk(data)


def header(fmt, tracks, division):
    return b"MThd" + struct.pack(">IHHH", 6, fmt, tracks, division)


def smf(fmt, division, tracks):
    """A whole file from encoded track chunks."""
    return header(fmt, len(tracks), division) + b"".join(tracks)
