#!/usr/bin/env python3
"""Writes the seed archives of the archive fuzz target (fuzz/corpus/archive_listing).

ZIP seeds come from Python's zipfile; LZH seeds are written by the player's
own LZH writer through the unlha32 plugin (give its path), and by `lha` when
it is installed.
    scripts/make-archive-seeds.py build/ci/lib/velmora/unlha32.so
"""
import ctypes
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

out = os.path.join(os.path.dirname(__file__), "..", "fuzz", "corpus", "archive_listing")
os.makedirs(out, exist_ok=True)
song = b"MThd\0\0\0\6\0\1\0\1\1\xe0MTrk\0\0\0\x0c\0\x90\x3c\x40\x60\x80\x3c\0\0\xff\x2f\0" * 3

with zipfile.ZipFile(os.path.join(out, "songs.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("b.mid", song)
    z.writestr("sub/a.rcp", song[:40])
    z.writestr("song.txt", b"notes http://example.com/\r\n" * 4)
    z.writestr("../up.mid", song[:20])
with zipfile.ZipFile(os.path.join(out, "stored.zip"), "w", zipfile.ZIP_STORED) as z:
    z.writestr("QQQQ.mid", song)
data = open(os.path.join(out, "stored.zip"), "rb").read().replace(b"QQQQ.mid", b"\x8b\xc8\x95\x5c.mid")
open(os.path.join(out, "stored.zip"), "wb").write(data)

# A level-1 header as MS-DOS archivers wrote it, CP932 name with a folder.
def level1(raw_name, data):
    def crc16(b):
        c = 0
        for x in b:
            c ^= x
            for _ in range(8):
                c = (c >> 1) ^ 0xA001 if c & 1 else c >> 1
        return c
    h = bytearray([25 + len(raw_name), 0]) + b"-lh0-" + struct.pack("<III", len(data), len(data), 0x2A215000)
    h += bytes([0x20, 1, len(raw_name)]) + raw_name + struct.pack("<H", crc16(data)) + b"M\0\0"
    h[1] = sum(h[2:]) & 0xFF
    return bytes(h) + data


with open(os.path.join(out, "dos.lzh"), "wb") as f:
    f.write(level1(b"\x8b\xc8\\\x95\x5c.MID", song) + level1(b"\x8b\xc8\\\x95\x5c.TXT", b"doc") + b"\0")

if len(sys.argv) > 1:
    stage = tempfile.mkdtemp()
    for name, body in [("a.mid", song), ("a.txt", b"doc " * 50), (b"\x8b\xc8.mid", song * 4), ("z.png", bytes(range(256)) * 2)]:
        with open(os.path.join(stage.encode(), name if isinstance(name, bytes) else name.encode()), "wb") as f:
            f.write(body)
    lib = ctypes.CDLL(sys.argv[1])
    target = os.path.join(out, "ours.lzh")
    if os.path.exists(target):
        os.remove(target)
    lib.Unlha(None, ('a -y1n1 "%s" "%s/*.*"' % (os.path.abspath(target), stage)).encode(), None, 0)
    if shutil.which("lha"):
        if os.path.exists(os.path.join(out, "lha.lzh")):
            os.remove(os.path.join(out, "lha.lzh"))
        subprocess.run(["lha", "a", os.path.abspath(os.path.join(out, "lha.lzh")), "a.mid", "a.txt"], cwd=stage,
                       stdout=subprocess.DEVNULL, check=True)
    shutil.rmtree(stage)
