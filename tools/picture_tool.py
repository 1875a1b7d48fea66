#!/usr/bin/env python3
"""Level pictures for popfill: text drawings in, one-pixel-per-cell PNGs out.

A drawing lives in assets/pictures/NN_name.txt (NN is the level order, from 00 up
without gaps) and becomes assets/pictures/NN_name.png next to it. Every cell is either
a palette colour (a fillable cube of that colour) or black '#' (an outline cube, a wall
the enemies bounce off). See tools/README.md for the format and the letters.

Commands:
  build   [TXT ...]        validate drawings and write their PNGs (all drawings and
                           index.json when no file is named)
  check                    verify every PNG and index.json match the drawings; exit 1
                           if anything is stale, missing or broken
  preview TXT|PNG [...]    show a picture in the terminal (24-bit ANSI colour), or with
                           --png OUT write an enlarged copy for looking at it

Python standard library only.
"""

from __future__ import annotations

import argparse
import json
import os
import re
import struct
import sys
import zlib
from dataclasses import dataclass, field

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PICTURE_DIR = os.path.join(ROOT, "assets", "pictures")
INDEX_NAME = "index.json"

MIN_SIZE = 24
MAX_SIZE = 64
# Share of cells that must be fillable (not outline); a picture that is mostly wall
# leaves the player nothing to do.
MIN_FILLABLE = 0.60
# A walled-off pocket smaller than this is hard to hit with a growing circle.
MIN_REGION_CELLS = 3
# Per file, list at most this many problems of one kind.
MAX_REPORTED = 8

BLACK = (0, 0, 0)
OUTLINE_CHAR = "#"

# Built-in legend: letter -> (palette index, name, reference RGB). The indices and
# reference colours are the ones the in-game colour reader matches (index 16 is the
# outline material and has no colour of its own).
LEGEND: dict[str, tuple[int, str, tuple[int, int, int]]] = {
    "t": (0, "teal", (30, 136, 117)),
    "g": (1, "green", (91, 179, 97)),
    "m": (2, "plum", (106, 55, 113)),
    "a": (3, "aqua", (109, 247, 193)),
    "k": (4, "khaki", (155, 156, 130)),
    "s": (5, "sky", (17, 173, 193)),
    "e": (6, "steel", (96, 108, 129)),
    "n": (7, "navy", (57, 52, 87)),
    "l": (8, "lime", (161, 229, 90)),
    "c": (9, "crimson", (201, 36, 100)),
    "b": (10, "berry", (203, 77, 104)),
    "h": (11, "peach", (247, 182, 158)),
    "u": (12, "butter", (247, 228, 118)),
    "p": (13, "pink", (244, 140, 182)),
    "o": (14, "orange", (249, 146, 82)),
    "w": (15, "white", (255, 255, 255)),
    "v": (17, "violet", (128, 10, 204)),
    "r": (18, "red", (240, 90, 36)),
    "y": (19, "yellow", (255, 227, 64)),
}
COLOUR_OF = {ch: rgb for ch, (_, _, rgb) in LEGEND.items()}
COLOUR_OF[OUTLINE_CHAR] = BLACK
CHAR_OF = {rgb: ch for ch, rgb in COLOUR_OF.items()}

HEADER_KEYS = {"name", "size", "note"}
HEADER_RE = re.compile(r"^([A-Za-z_][A-Za-z0-9_]*)\s*:\s*(.*)$")
FILE_RE = re.compile(r"^(\d\d)_([a-z0-9_]+)\.txt$")


class PictureError(Exception):
    """A problem with one input file; str() is a full 'file:line:col: message' report."""


@dataclass
class Drawing:
    path: str
    name: str
    rows: list[str]  # grid lines, top first
    first_line: int  # 1-based line number of rows[0]
    warnings: list[str] = field(default_factory=list)

    @property
    def size(self) -> int:
        return len(self.rows)

    def pixels(self) -> list[list[tuple[int, int, int]]]:
        return [[COLOUR_OF[ch] for ch in row] for row in self.rows]

    def where(self, row: int, col: int) -> str:
        """'file:line:col' of a grid cell (row, col 0-based)."""
        return f"{rel(self.path)}:{self.first_line + row}:{col + 1}"


def rel(path: str) -> str:
    try:
        r = os.path.relpath(path)
    except ValueError:
        return path
    return path if r.startswith("..") else r


# ---------------------------------------------------------------------------
# Parsing and validation


def parse_drawing(path: str) -> Drawing:
    """Read and validate one drawing; raises PictureError listing every problem found."""
    try:
        with open(path, "rb") as f:
            raw = f.read()
    except OSError as e:
        raise PictureError(f"{rel(path)}: cannot read: {e.strerror}") from None
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as e:
        raise PictureError(f"{rel(path)}: not UTF-8 text (byte {e.start})") from None

    errors: list[str] = []
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    header: dict[str, tuple[str, int]] = {}
    rows: list[str] = []
    first_line = 0
    blank_after_grid = 0  # line number of a blank line seen after the grid began

    for number, line in enumerate(lines, start=1):
        line = line.rstrip("\r").rstrip(" \t")
        if not rows:
            if line == "":
                continue
            m = HEADER_RE.match(line)
            if m:
                key, value = m.group(1).lower(), m.group(2).strip()
                if key not in HEADER_KEYS:
                    errors.append(f"{rel(path)}:{number}:1: unknown header key '{key}' "
                                  f"(known: {', '.join(sorted(HEADER_KEYS))})")
                elif key in header:
                    errors.append(f"{rel(path)}:{number}:1: header key '{key}' given twice "
                                  f"(first on line {header[key][1]})")
                else:
                    header[key] = (value, number)
                continue
            first_line = number
        if line == "":
            blank_after_grid = blank_after_grid or number
            continue
        if blank_after_grid:
            errors.append(f"{rel(path)}:{blank_after_grid}:1: blank line inside the grid")
            blank_after_grid = 0
        rows.append(line)

    if "name" not in header or not header["name"][0]:
        errors.append(f"{rel(path)}:1:1: missing header line 'name: <display name>'")
    if not rows:
        errors.append(f"{rel(path)}: no grid lines")
        raise PictureError("\n".join(errors))

    drawing = Drawing(path, header.get("name", ("", 0))[0], rows, first_line)

    # Characters.
    unknown = 0
    for r, row in enumerate(rows):
        for c, ch in enumerate(row):
            if ch not in COLOUR_OF:
                unknown += 1
                if unknown > MAX_REPORTED:
                    continue
                shown = repr(ch) if ch.isprintable() and ch != " " else f"U+{ord(ch):04X}"
                if ch == " ":
                    shown = "a space"
                elif ch == "\t":
                    shown = "a tab"
                errors.append(f"{drawing.where(r, c)}: unknown cell character {shown} "
                              f"(use '#' for outline or one of '{''.join(LEGEND)}')")

    if unknown > MAX_REPORTED:
        errors.append(f"{rel(path)}: ... and {unknown - MAX_REPORTED} more unknown cell characters")

    # Shape.
    width = len(rows[0])
    ragged = [r for r, row in enumerate(rows) if len(row) != width]
    if len(ragged) > MAX_REPORTED:
        errors.append(f"{rel(path)}: {len(ragged)} rows differ in width from the first row "
                      f"({width} cells); first at line {first_line + ragged[0]}")
        ragged = []
    for r in ragged:
        row = rows[r]
        if len(row) != width:
            errors.append(f"{drawing.where(r, min(len(row), width))}: row is {len(row)} cells "
                          f"wide, the first row is {width}")
    height = len(rows)
    if height != width:
        errors.append(f"{rel(path)}:{first_line}:1: grid is {width} wide and {height} tall; "
                      f"it must be square")
    for n, what in ((width, "width"), (height, "height")):
        if not MIN_SIZE <= n <= MAX_SIZE:
            errors.append(f"{rel(path)}:{first_line}:1: grid {what} {n} is outside "
                          f"{MIN_SIZE}..{MAX_SIZE}")
    if "size" in header:
        value, number = header["size"]
        if not value.isdigit():
            errors.append(f"{rel(path)}:{number}:1: size '{value}' is not a number")
        elif int(value) != width or int(value) != height:
            errors.append(f"{rel(path)}:{number}:1: size says {value} but the grid is "
                          f"{width}x{height}")
    if errors:
        raise PictureError("\n".join(errors))

    # Frame.
    n = width
    frame = [(0, c) for c in range(n)] + [(n - 1, c) for c in range(n)] + \
            [(r, 0) for r in range(1, n - 1)] + [(r, n - 1) for r in range(1, n - 1)]
    bad = [(r, c) for r, c in sorted(set(frame)) if rows[r][c] != OUTLINE_CHAR]
    for r, c in bad[:MAX_REPORTED]:
        errors.append(f"{drawing.where(r, c)}: frame cell is '{rows[r][c]}', the frame "
                      f"around the field must be '#'")
    if len(bad) > MAX_REPORTED:
        errors.append(f"{rel(path)}: ... and {len(bad) - MAX_REPORTED} more frame cells not '#'")

    # Enough to fill.
    fillable = sum(ch != OUTLINE_CHAR for row in rows for ch in row)
    if fillable < MIN_FILLABLE * n * n:
        errors.append(f"{rel(path)}: only {fillable} of {n * n} cells "
                      f"({100.0 * fillable / (n * n):.0f}%) are fillable; at least "
                      f"{MIN_FILLABLE:.0%} must be colour cells")
    if errors:
        raise PictureError("\n".join(errors))

    drawing.warnings = lint(drawing)
    return drawing


def regions(rows: list[str]) -> list[list[tuple[int, int]]]:
    """4-connected areas of colour cells (the areas the walls separate)."""
    n = len(rows)
    seen = [[False] * n for _ in range(n)]
    out = []
    for r0 in range(n):
        for c0 in range(n):
            if seen[r0][c0] or rows[r0][c0] == OUTLINE_CHAR:
                continue
            stack, cells = [(r0, c0)], []
            seen[r0][c0] = True
            while stack:
                r, c = stack.pop()
                cells.append((r, c))
                for rr, cc in ((r - 1, c), (r + 1, c), (r, c - 1), (r, c + 1)):
                    if 0 <= rr < n and 0 <= cc < n and not seen[rr][cc] \
                            and rows[rr][cc] != OUTLINE_CHAR:
                        seen[rr][cc] = True
                        stack.append((rr, cc))
            out.append(sorted(cells))
    return out


def narrow_cells(rows: list[str]) -> int:
    """Colour cells that no 2x2 block of colour cells covers (1-cell-wide strips)."""
    n = len(rows)

    def colour(r: int, c: int) -> bool:
        return 0 <= r < n and 0 <= c < n and rows[r][c] != OUTLINE_CHAR

    count = 0
    for r in range(n):
        for c in range(n):
            if colour(r, c) and not any(
                    colour(r + dr, c + dc) and colour(r + dr + 1, c + dc) and
                    colour(r + dr, c + dc + 1) and colour(r + dr + 1, c + dc + 1)
                    for dr in (-1, 0) for dc in (-1, 0)):
                count += 1
    return count


def lint(d: Drawing) -> list[str]:
    """Playability hints that do not stop a build (errors with --strict)."""
    warnings = []
    for cells in regions(d.rows):
        if len(cells) < MIN_REGION_CELLS:
            r, c = cells[0]
            warnings.append(f"{d.where(r, c)}: walled-off pocket of {len(cells)} cell(s); "
                            f"pockets this small are hard to fill")
    return warnings


# ---------------------------------------------------------------------------
# PNG writing and reading


def _chunk(kind: bytes, data: bytes) -> bytes:
    return struct.pack(">I", len(data)) + kind + data + \
        struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def encode_png(pixels: list[list[tuple[int, int, int]]]) -> bytes:
    """RGBA8, non-interlaced, fully opaque; row 0 of `pixels` is the top row."""
    height, width = len(pixels), len(pixels[0])
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter: none
        for r, g, b in row:
            raw += bytes((r, g, b, 255))
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", ihdr) + \
        _chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + _chunk(b"IEND", b"")


def _paeth(a: int, b: int, c: int) -> int:
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode_png(path: str) -> tuple[int, int, list[list[tuple[int, int, int, int]]], int]:
    """Reads an 8-bit RGB or RGBA non-interlaced PNG. Returns (width, height, rows of
    RGBA top first, colour type). Raises PictureError on anything damaged or unsupported."""
    name = rel(path)
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise PictureError(f"{name}: cannot read: {e.strerror}") from None
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise PictureError(f"{name}: not a PNG file (bad signature)")
    pos, ihdr, idat, ended = 8, None, bytearray(), False
    while pos < len(data):
        if pos + 8 > len(data):
            raise PictureError(f"{name}: truncated chunk header at byte {pos}")
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if pos + 12 + length > len(data):
            raise PictureError(f"{name}: chunk {kind!r} at byte {pos} runs past the end of the file")
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            raise PictureError(f"{name}: chunk {kind!r} at byte {pos} has a bad CRC")
        pos += 12 + length
        if kind == b"IHDR":
            if length != 13:
                raise PictureError(f"{name}: IHDR has length {length}, expected 13")
            ihdr = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            ended = True
            break
    if ihdr is None:
        raise PictureError(f"{name}: no IHDR chunk")
    if not ended:
        raise PictureError(f"{name}: no IEND chunk (file truncated?)")
    width, height, depth, ctype, comp, filt, interlace = ihdr
    if depth != 8 or ctype not in (2, 6) or interlace != 0 or comp != 0 or filt != 0:
        raise PictureError(f"{name}: unsupported PNG format (bit depth {depth}, colour type "
                           f"{ctype}, interlace {interlace}); expected 8-bit RGBA, non-interlaced")
    if not (0 < width <= 4096 and 0 < height <= 4096):
        raise PictureError(f"{name}: implausible size {width}x{height}")
    bpp = 4 if ctype == 6 else 3
    stride = width * bpp
    try:
        raw = zlib.decompress(bytes(idat))
    except zlib.error as e:
        raise PictureError(f"{name}: damaged image data: {e}") from None
    if len(raw) != height * (stride + 1):
        raise PictureError(f"{name}: image data is {len(raw)} bytes, expected "
                           f"{height * (stride + 1)} for {width}x{height}")
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if f == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif f == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 255
        elif f == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif f == 4:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                upleft = prev[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + _paeth(left, prev[i], upleft)) & 255
        elif f != 0:
            raise PictureError(f"{name}: row {y} has unknown filter type {f}")
        if bpp == 4:
            rows.append([tuple(line[i:i + 4]) for i in range(0, stride, 4)])
        else:
            rows.append([tuple(line[i:i + 3]) + (255,) for i in range(0, stride, 3)])
        prev = line
    return width, height, rows, ctype


def png_to_rows(path: str) -> list[str]:
    """A PNG as cell characters ('?' for a colour outside the legend)."""
    _, _, pixels, _ = decode_png(path)
    return ["".join(CHAR_OF.get(px[:3], "?") for px in row) for row in pixels]


# ---------------------------------------------------------------------------
# Commands


def png_path(txt: str) -> str:
    return os.path.splitext(txt)[0] + ".png"


def find_drawings(directory: str) -> tuple[list[str], list[str]]:
    """Drawings in level order, and problems with their numbering."""
    problems, found = [], {}
    try:
        names = sorted(os.listdir(directory))
    except OSError as e:
        return [], [f"{rel(directory)}: cannot list: {e.strerror}"]
    for fname in names:
        if not fname.endswith(".txt"):
            continue
        m = FILE_RE.match(fname)
        if not m:
            problems.append(f"{rel(os.path.join(directory, fname))}: name must look like "
                            f"NN_name.txt (two digits, lower-case name)")
            continue
        number = int(m.group(1))
        if number in found:
            problems.append(f"{rel(os.path.join(directory, fname))}: number {m.group(1)} is "
                            f"also used by {found[number]}")
            continue
        found[number] = fname
    for expected, number in enumerate(sorted(found)):
        if number != expected:
            problems.append(f"{rel(directory)}: picture {expected:02d} is missing "
                            f"(numbers must run 00, 01, ... without gaps)")
            break
    return [os.path.join(directory, found[k]) for k in sorted(found)], problems


def index_entries(drawings: list[Drawing]) -> list[dict[str, str]]:
    return [{"file": os.path.basename(png_path(d.path)), "name": d.name} for d in drawings]


def index_text(drawings: list[Drawing]) -> str:
    entries = index_entries(drawings)
    body = ",\n".join("  " + json.dumps(e, ensure_ascii=False) for e in entries)
    return "[\n" + body + "\n]\n"


def write_if_changed(path: str, data: bytes) -> bool:
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return False
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)
    return True


def load_all(paths: list[str], strict: bool) -> tuple[list[Drawing], list[str]]:
    drawings, errors = [], []
    for p in paths:
        try:
            d = parse_drawing(p)
        except PictureError as e:
            errors.append(str(e))
            continue
        for w in d.warnings:
            if strict:
                errors.append(w)
            else:
                print(f"warning: {w}", file=sys.stderr)
        drawings.append(d)
    return drawings, errors


def cmd_build(args) -> int:
    directory = args.dir
    if args.files:
        paths, problems = args.files, []
    else:
        paths, problems = find_drawings(directory)
        if not paths and not problems:
            problems.append(f"{rel(directory)}: no NN_name.txt drawings found")
    drawings, errors = load_all(paths, args.strict)
    errors = problems + errors
    if errors:
        for e in errors:
            print(e, file=sys.stderr)
        print("build failed; nothing written", file=sys.stderr)
        return 1
    for d in drawings:
        out = png_path(d.path)
        changed = write_if_changed(out, encode_png(d.pixels()))
        fill = sum(ch != OUTLINE_CHAR for row in d.rows for ch in row) / d.size ** 2
        print(f"{'wrote' if changed else 'same '} {rel(out)}  {d.size}x{d.size}  "
              f"{fill:.0%} fillable  {len(regions(d.rows))} areas  "
              f"{narrow_cells(d.rows)} narrow cells  \"{d.name}\"")
    if not args.files:
        out = os.path.join(directory, INDEX_NAME)
        changed = write_if_changed(out, index_text(drawings).encode("utf-8"))
        print(f"{'wrote' if changed else 'same '} {rel(out)}  {len(drawings)} pictures")
    return 0


def compare_png(d: Drawing) -> list[str]:
    out = png_path(d.path)
    if not os.path.exists(out):
        return [f"{rel(out)}: missing; run tools/picture_tool.py build"]
    try:
        width, height, pixels, ctype = decode_png(out)
    except PictureError as e:
        return [str(e)]
    if ctype != 6:
        return [f"{rel(out)}: stored as RGB, expected RGBA; rebuild it"]
    if (width, height) != (d.size, d.size):
        return [f"{rel(out)}: is {width}x{height}, {rel(d.path)} is {d.size}x{d.size}; rebuild it"]
    for r in range(d.size):
        for c in range(d.size):
            want = COLOUR_OF[d.rows[r][c]] + (255,)
            if pixels[r][c] != want:
                return [f"{rel(out)}: pixel at column {c}, row {r} from the top is "
                        f"{pixels[r][c]}, {d.where(r, c)} says '{d.rows[r][c]}' {want}; "
                        f"the PNG is stale, rebuild it"]
    return []


def cmd_check(args) -> int:
    directory = args.dir
    paths, problems = find_drawings(directory)
    if not paths and not problems:
        problems.append(f"{rel(directory)}: no NN_name.txt drawings found")
    drawings, errors = load_all(paths, args.strict)
    errors = problems + errors
    for d in drawings:
        errors += compare_png(d)
    expected_pngs = {os.path.basename(png_path(p)) for p in paths}
    try:
        listing = os.listdir(directory)
    except OSError:
        listing = []
    for fname in sorted(listing):
        if fname.endswith(".png") and fname not in expected_pngs:
            errors.append(f"{rel(os.path.join(directory, fname))}: no drawing "
                          f"{os.path.splitext(fname)[0]}.txt for this PNG")
    index = os.path.join(directory, INDEX_NAME)
    if len(drawings) == len(paths):
        try:
            with open(index, encoding="utf-8") as f:
                listed = json.load(f)
        except OSError:
            errors.append(f"{rel(index)}: missing; run tools/picture_tool.py build")
        except json.JSONDecodeError as e:
            errors.append(f"{rel(index)}:{e.lineno}:{e.colno}: not valid JSON: {e.msg}")
        else:
            if listed != index_entries(drawings):
                errors.append(f"{rel(index)}: does not list the drawings in order; run "
                              f"tools/picture_tool.py build")
    for e in errors:
        print(e, file=sys.stderr)
    if errors:
        print("check failed", file=sys.stderr)
        return 1
    print(f"ok: {len(drawings)} pictures, PNGs and {INDEX_NAME} up to date")
    return 0


def load_for_preview(path: str) -> list[str]:
    if path.lower().endswith(".png"):
        return png_to_rows(path)
    d = parse_drawing(path)
    for w in d.warnings:
        print(f"warning: {w}", file=sys.stderr)
    return d.rows


def enlarged_png(rows: list[str], scale: int, grid: bool) -> bytes:
    n_rows, n_cols = len(rows), len(rows[0])
    line_colour = (200, 200, 200)
    pixels = []
    for r in range(n_rows):
        for sy in range(scale):
            out = []
            for c in range(n_cols):
                rgb = COLOUR_OF.get(rows[r][c], (255, 0, 255))
                for sx in range(scale):
                    if grid and scale >= 4 and (sx == 0 or sy == 0) and rgb != BLACK:
                        out.append(line_colour)
                    else:
                        out.append(rgb)
            pixels.append(out)
    return encode_png(pixels)


def cmd_preview(args) -> int:
    status = 0
    if args.png and len(args.files) != 1:
        print("preview: --png needs exactly one input", file=sys.stderr)
        return 2
    for path in args.files:
        try:
            rows = load_for_preview(path)
        except PictureError as e:
            print(e, file=sys.stderr)
            status = 1
            continue
        if args.png:
            with open(args.png, "wb") as f:
                f.write(enlarged_png(rows, args.scale, args.grid))
            print(f"wrote {rel(args.png)} ({len(rows[0]) * args.scale}x{len(rows) * args.scale})")
            continue
        print(rel(path))
        for row in rows:
            cells = []
            for ch in row:
                r, g, b = COLOUR_OF.get(ch, (255, 0, 255))
                cells.append(f"\x1b[48;2;{r};{g};{b}m  ")
            print("".join(cells) + "\x1b[0m")
    return status


def cmd_legend(_args) -> int:
    print(f"  {OUTLINE_CHAR}  outline (black 0,0,0) - a wall, not fillable")
    for ch, (index, name, rgb) in LEGEND.items():
        r, g, b = rgb
        print(f"  {ch}  {index:2d}  \x1b[48;2;{r};{g};{b}m    \x1b[0m {name:8s} {r},{g},{b}")
    return 0


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)

    p = sub.add_parser("build", help="validate drawings and write PNGs (and index.json)")
    p.add_argument("files", nargs="*", help="drawings to build (default: every drawing "
                   "in the picture folder, plus index.json)")
    p.add_argument("--dir", default=PICTURE_DIR, help="picture folder (default: %(default)s)")
    p.add_argument("--strict", action="store_true", help="treat hints as errors")
    p.set_defaults(func=cmd_build)

    p = sub.add_parser("check", help="verify PNGs and index.json match the drawings")
    p.add_argument("--dir", default=PICTURE_DIR, help="picture folder (default: %(default)s)")
    p.add_argument("--strict", action="store_true", help="treat hints as errors")
    p.set_defaults(func=cmd_check)

    p = sub.add_parser("preview", help="show pictures in the terminal or as an enlarged PNG")
    p.add_argument("files", nargs="+", help="drawing (.txt) or picture (.png)")
    p.add_argument("--png", metavar="OUT", help="write an enlarged PNG instead of printing")
    p.add_argument("--scale", type=int, default=16, help="pixels per cell for --png "
                   "(default: %(default)s)")
    p.add_argument("--grid", action="store_true", help="draw thin cell lines in --png")
    p.set_defaults(func=cmd_preview)

    p = sub.add_parser("legend", help="print the cell letters and their colours")
    p.set_defaults(func=cmd_legend)

    args = parser.parse_args(argv)
    if getattr(args, "scale", 1) < 1 or getattr(args, "scale", 1) > 64:
        parser.error("--scale must be 1..64")
    try:
        return args.func(args)
    except BrokenPipeError:
        return 0


if __name__ == "__main__":
    sys.exit(main())
