#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Every seed is made here from scratch (standard library only) and kept tiny: a few valid
files that reach deep into each parser, and a few damaged ones that stop at different
checks. Run it again after changing a seed; the output is the same on every run (the
database seeds carry the SQLite version that wrote them in their header).
"""

import os
import shutil
import sqlite3
import struct
import tempfile
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def write(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- replay scripts ---------------------------------------------------------------------------

def replays():
    write("replay", "valid-hold.json",
          '{"events": [{"t": 0.5, "type": "down", "x": 0.5, "y": 0.4},\n'
          '            {"t": 1.0, "type": "move", "x": 0.6, "y": 0.45},\n'
          '            {"t": 2.0, "type": "up",   "x": 0.6, "y": 0.45},\n'
          '            {"t": 3.0, "type": "key",  "key": "N"}]}\n')
    write("replay", "valid-empty.json", '{"events": []}')
    write("replay", "valid-extra-fields.json",
          '{"version": 2, "events": [{"t": 0, "type": "key", "key": "Escape", "note": "x"},'
          ' {"t": 0, "type": "down", "x": 0, "y": 1}], "events2": null}')
    write("replay", "bad-time-backwards.json",
          '{"events": [\n {"t": 2, "type": "down", "x": 0.5, "y": 0.5},\n'
          ' {"t": 1, "type": "up", "x": 0.5, "y": 0.5}\n]}\n')
    write("replay", "bad-x-range.json",
          '{"events": [\n  {"t": 0.5,\n   "type": "down",\n   "x": 1.5, "y": 0.4}]}')
    write("replay", "bad-key.json", '{"events": [{"t": 1, "type": "key", "key": "NoSuchKey"}]}')
    write("replay", "bad-type.json", '{"events": [{"t": 1, "type": 7}, 3]}')
    write("replay", "bad-truncated.json", '{"events": [{"t": 0.5, "type": "do')
    write("replay", "bad-not-object.json", '[1, 2, 3]')
    write("replay", "bad-utf8.json", b'{"events": [{"t": 1, "type": "\xff\xfe", "x": 0}]}')
    write("replay", "empty.json", b"")


# --- PNG pictures -----------------------------------------------------------------------------

def chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body +
            struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


def png(width, height, color_type, bit_depth, rows, extra=b"", interlace=0):
    ihdr = struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, interlace)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def pngs():
    rgba = png(2, 2, 6, 8, [bytes([255, 0, 0, 255, 0, 255, 0, 128]),
                            bytes([0, 0, 255, 0, 255, 255, 255, 255])])
    write("png", "valid-rgba8-2x2.png", rgba)
    write("png", "valid-rgb8-3x1.png", png(3, 1, 2, 8, [bytes(range(9))]))
    write("png", "valid-gray1-8x2.png", png(8, 2, 0, 1, [b"\xa5", b"\x5a"]))
    plte = chunk(b"PLTE", bytes([0, 0, 0, 255, 255, 0, 10, 20, 30]))
    trns = chunk(b"tRNS", bytes([0, 128]))
    write("png", "valid-palette-trns-4x1.png", png(4, 1, 3, 2, [b"\x1b"], plte + trns))
    write("png", "valid-gray16-2x1.png", png(2, 1, 0, 16, [b"\x12\x34\xff\xff"]))
    write("png", "valid-interlaced-3x3.png", interlaced_3x3())
    write("png", "bad-truncated.png", rgba[:len(rgba) - 20])
    bad_crc = bytearray(rgba)
    bad_crc[29] ^= 0xFF  # inside the IHDR checksum
    write("png", "bad-crc.png", bytes(bad_crc))
    write("png", "bad-huge-size.png", png(60000, 60000, 6, 8, [b""]))
    write("png", "bad-zero-width.png", png(0, 1, 6, 8, [b""]))
    write("png", "bad-signature.png", b"\x89PNX\r\n\x1a\n" + rgba[8:])
    write("png", "bad-short-data.png", png(4, 4, 6, 8, [bytes(16)]))
    write("png", "empty.png", b"")


def interlaced_3x3():
    # A 3x3 RGBA8 picture in the seven interlace passes: each pass holds the pixels at its
    # offset and step, and passes with no pixel are left out.
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4),
              (1, 0, 2, 2), (0, 1, 1, 2)]
    w = h = 3
    pixel = lambda x, y: bytes([x * 80, y * 80, 40, 255])
    raw = b""
    for x0, y0, dx, dy in passes:
        xs = list(range(x0, w, dx))
        ys = list(range(y0, h, dy))
        if not xs or not ys:
            continue
        for y in ys:
            raw += b"\x00" + b"".join(pixel(x, y) for x in xs)
    ihdr = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 1)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# --- WAV sounds -------------------------------------------------------------------------------

def wav(channels=1, rate=8000, bits=16, tag=1, samples=b"", chunks_before=b"", block=None,
        extensible=False, data_first=False, riff_size=None):
    block = channels * bits // 8 if block is None else block
    if extensible:
        fmt = struct.pack("<HHIIHHHHIH14s", 0xFFFE, channels, rate, rate * block, block, bits,
                          22, bits, 0x4, tag, b"\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71")
    else:
        fmt = struct.pack("<HHIIHH", tag, channels, rate, rate * block, block, bits)
    fmt_chunk = b"fmt " + struct.pack("<I", len(fmt)) + fmt
    data_chunk = b"data" + struct.pack("<I", len(samples)) + samples + (b"\x00" if len(samples) & 1 else b"")
    body = chunks_before + (data_chunk + fmt_chunk if data_first else fmt_chunk + data_chunk)
    size = 4 + len(body) if riff_size is None else riff_size
    return b"RIFF" + struct.pack("<I", size) + b"WAVE" + body


def wavs():
    tone = struct.pack("<8h", 0, 12000, 20000, 12000, 0, -12000, -20000, -12000)
    write("wav", "valid-mono.wav", wav(samples=tone))
    write("wav", "valid-stereo.wav", wav(channels=2, rate=44100, samples=tone))
    write("wav", "valid-extensible.wav", wav(samples=tone[:8], extensible=True))
    write("wav", "valid-data-first-list.wav",
          wav(samples=tone[:6], data_first=True, chunks_before=b"LIST\x03\x00\x00\x00abc\x00"))
    write("wav", "valid-torn-frame.wav", wav(channels=2, samples=tone[:6]))
    write("wav", "bad-float.wav", wav(tag=3, bits=32, samples=bytes(8)))
    write("wav", "bad-8bit.wav", wav(bits=8, samples=bytes(4)))
    write("wav", "bad-three-channels.wav", wav(channels=3, samples=bytes(12)))
    write("wav", "bad-rate.wav", wav(rate=10, samples=tone))
    whole = wav(samples=tone)
    write("wav", "bad-truncated-data.wav", whole[:len(whole) - 5])
    write("wav", "bad-huge-chunk.wav", wav(samples=tone, chunks_before=b"junk\xff\xff\xff\x7f"))
    write("wav", "bad-no-data.wav", whole[:36])
    write("wav", "bad-rifx.wav", b"RIFX" + whole[4:])
    write("wav", "empty.wav", b"")


# --- saved-progress databases -----------------------------------------------------------------

CREATE = ("CREATE TABLE prefs(name TEXT PRIMARY KEY, "
          "type TEXT NOT NULL CHECK (type IN ('int','float','string')), value NOT NULL)")


def database(rows, wal=False, create=CREATE, extra_sql=(), pre_sql=()):
    folder = tempfile.mkdtemp()
    try:
        path = os.path.join(folder, "prefs.sqlite3")
        db = sqlite3.connect(path)
        db.execute("PRAGMA page_size=512")
        if wal:
            db.execute("PRAGMA journal_mode=WAL")
        db.execute(create)
        for sql in pre_sql:
            db.execute(sql)
        db.executemany("INSERT INTO prefs(name, type, value) VALUES (?, ?, ?)", rows)
        for sql in extra_sql:
            db.execute(sql)
        db.commit()
        if wal:
            db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
        db.close()
        with open(path, "rb") as f:
            return f.read()
    finally:
        shutil.rmtree(folder)


def databases():
    good = database([("level", "int", 7), ("volume", "float", 0.5), ("name", "string", "p\u00e9"),
                     ("level_used_key", "int", 3)])
    write("prefs", "valid-rows.sqlite3", good)
    write("prefs", "valid-wal.sqlite3", database([("x", "int", 1)], wal=True))
    write("prefs", "valid-empty-table.sqlite3", database([]))
    # Rows the store must skip but keep: values of the wrong kind, a 64-bit int, a float
    # beyond the float range.
    write("prefs", "valid-unfit-rows.sqlite3",
          database([("a", "int", "text"), ("b", "float", b"\x01\x02"), ("c", "string", 5),
                    ("d", "int", 1 << 40), ("e", "float", 1e300), ("", "int", -1)]))
    # A type the table's check forbids, written past the check: the quick check finds it.
    write("prefs", "bad-unknown-type.sqlite3",
          database([("f", "bool", 1)], pre_sql=["PRAGMA ignore_check_constraints=ON"]))
    write("prefs", "bad-other-schema.sqlite3",
          database([("a", "int", 1)], extra_sql=["CREATE TABLE other(x)"]))
    write("prefs", "bad-index.sqlite3",
          database([("a", "int", 1)], extra_sql=["CREATE INDEX by_type ON prefs(type)"]))
    damaged = bytearray(good)
    for i in range(1024, min(len(damaged), 1100)):
        damaged[i] ^= 0x5A  # inside the table's page
    write("prefs", "bad-corrupt-page.sqlite3", bytes(damaged))
    # Two bytes off: one row's name changes and the name index no longer matches the
    # table, which SQLite's quick check does not look at.
    mismatch = bytearray(good)
    mismatch[953] = 0x00
    mismatch[1528] = 0x01
    write("prefs", "damaged-index-mismatch.sqlite3", bytes(mismatch))
    write("prefs", "bad-truncated.sqlite3", good[:700])
    write("prefs", "bad-header-only.sqlite3", good[:100])
    write("prefs", "bad-not-a-database.sqlite3", b"level=7\nvolume=0.5\n" * 40)
    write("prefs", "empty.sqlite3", b"")


# --- haptic presets ---------------------------------------------------------------------------

def haptics():
    write("haptics", "valid-list.json",
          '{"presets": [\n'
          ' {"name": "die",\n'
          '  "segments": [{"time": 0, "duration": 0.12, "intensity": 1, "sharpness": 0.3},\n'
          '               {"time": 0.05, "duration": 0.2, "intensity": 0.4}],\n'
          '  "waveform": {"timings": [0, 80, 40, 120], "amplitudes": [0, 255, 0, 180]},\n'
          '  "rumble": {"timings": [80, 40, 120], "low": [255, 0, 200], "high": [120, 0, 90]}},\n'
          ' {"name": "tap", "rumble": {"timings": [30], "low": [10], "high": [0]}}\n'
          ']}\n')
    write("haptics", "valid-single.json",
          '{"name": "one", "segments": [{"time": 59.9, "duration": 0.1, "intensity": 0.5}]}')
    write("haptics", "valid-silent.json",
          '{"waveform": {"timings": [100, 100], "amplitudes": [0, 0]}, "colour": "blue"}')
    write("haptics", "bad-unknown-field.json",
          '{"segments": [{"time": 0, "duration": 1, "intensity": 1, "pitch": 2}]}')
    write("haptics", "bad-too-long.json",
          '{"waveform": {"timings": [40000, 30000], "amplitudes": [10, 20]}}')
    write("haptics", "bad-lengths.json",
          '{"rumble": {"timings": [1, 2], "low": [1], "high": [1, 2]}}')
    write("haptics", "bad-range.json",
          '{"presets": [{"segments": [{"time": -1, "duration": 0, "intensity": 2}]}]}')
    write("haptics", "bad-big-int.json",
          '{"waveform": {"timings": [18446744073709551615], "amplitudes": [-9223372036854775808]}}')
    write("haptics", "bad-no-form.json", '{"presets": [{"name": "nothing"}]}')
    write("haptics", "bad-syntax.json", '{"presets": [\n  {"name": "x",\n')
    write("haptics", "empty.json", b"")


# --- store key setting ------------------------------------------------------------------------

def store_keys():
    # Made-up values of the right shape (not the shipped ones).
    write("store_keys", "valid.json",
          '{"privateKey": "abcdefgh12345678", "keys": ["Abc1234", "bcd2345", "CDE3456",'
          ' "def4567", "efg5678"]}\n')
    write("store_keys", "valid-extra-field.json",
          '{"keys": ["AAAAAAA", "BBBBBBB", "CCCCCCC", "DDDDDDD", "EEEEEEE"],'
          ' "privateKey": "0000000000000000", "comment": "x"}')
    write("store_keys", "bad-private-upper.json",
          '{"privateKey": "ABCDEFGH12345678", "keys": ["Abc1234", "bcd2345", "CDE3456",'
          ' "def4567", "efg5678"]}')
    write("store_keys", "bad-four-keys.json",
          '{"privateKey": "abcdefgh12345678", "keys": ["Abc1234", "bcd2345", "CDE3456",'
          ' "def4567"]}')
    write("store_keys", "bad-key-symbol.json",
          '{"privateKey": "abcdefgh12345678", "keys": ["Abc123!", "bcd2345", "CDE3456",'
          ' "def4567", "efg5678"]}')
    write("store_keys", "bad-syntax-near-secret.json",
          '{"privateKey": "abcdefgh12345678" "keys": []}')
    write("store_keys", "bad-not-object.json", '"abcdefgh12345678"')
    write("store_keys", "empty.json", b"")


def main():
    if os.path.isdir(ROOT):
        shutil.rmtree(ROOT)
    replays()
    pngs()
    wavs()
    databases()
    haptics()
    store_keys()


if __name__ == "__main__":
    main()
