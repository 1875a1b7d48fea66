#!/usr/bin/env python3
"""The game's icon set, made from the first level's picture (assets/pictures/00_heart.txt).

Writes packaging/icons/hicolor/<N>x<N>/apps/popfill.png for each size in SIZES, scaled
nearest-neighbour so every cell stays a hard-edged block, and
packaging/icons/hicolor/scalable/apps/popfill.svg with one rectangle per run of cells. The
folder mirrors the hicolor icon theme, so the build installs it as it is.

Usage: tools/make_icons.py [--check]
--check exits 1 when a checked-in icon differs from what the tool would write.

Python standard library only.
"""

from __future__ import annotations

import argparse
import os
import sys
import xml.etree.ElementTree as ET
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import picture_tool  # noqa: E402  (the drawing parser and PNG codec of the level pictures)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE = os.path.join(ROOT, "assets", "pictures", "00_heart.txt")
ICON_DIR = os.path.join(ROOT, "packaging", "icons", "hicolor")
NAME = "popfill"
SIZES = (16, 22, 24, 32, 48, 64, 128, 192, 256, 512)  # 192 and 512: the web manifest
SVG_SIZE = 256  # the size a viewer shows the SVG at unless told otherwise


def png_file(size: int) -> str:
    return os.path.join(ICON_DIR, f"{size}x{size}", "apps", f"{NAME}.png")


def svg_file() -> str:
    return os.path.join(ICON_DIR, "scalable", "apps", f"{NAME}.svg")


def scaled(pixels: list[list[tuple[int, int, int]]], size: int) -> list[list[tuple[int, int, int]]]:
    """Nearest neighbour, sampling each target pixel's centre."""
    n = len(pixels)
    pick = [min(n - 1, (2 * i + 1) * n // (2 * size)) for i in range(size)]
    return [[pixels[r][c] for c in pick] for r in pick]


def hex_colour(rgb: tuple[int, int, int]) -> str:
    return "#%02x%02x%02x" % rgb


def svg_text(pixels: list[list[tuple[int, int, int]]], title: str) -> str:
    """The most common colour as the background, then a rectangle per horizontal run of any
    other colour."""
    n = len(pixels)
    background = Counter(px for row in pixels for px in row).most_common(1)[0][0]
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{SVG_SIZE}" height="{SVG_SIZE}" '
        f'viewBox="0 0 {n} {n}" shape-rendering="crispEdges">',
        f"  <title>{title}</title>",
        f'  <rect width="{n}" height="{n}" fill="{hex_colour(background)}"/>',
    ]
    for y, row in enumerate(pixels):
        x = 0
        while x < n:
            end = x
            while end < n and row[end] == row[x]:
                end += 1
            if row[x] != background:
                lines.append(f'  <rect x="{x}" y="{y}" width="{end - x}" height="1" '
                             f'fill="{hex_colour(row[x])}"/>')
            x = end
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def svg_cells(svg: str, n: int) -> list[list[tuple[int, int, int] | None]]:
    """Paints the SVG's rectangles onto an n x n grid, as a viewer would, to check that the
    file shows the picture and not only that it matches the text the tool writes."""
    cells: list[list[tuple[int, int, int] | None]] = [[None] * n for _ in range(n)]
    for rect in ET.fromstring(svg).iter("{http://www.w3.org/2000/svg}rect"):
        x, y = int(rect.get("x", "0")), int(rect.get("y", "0"))
        w, h = int(rect.get("width")), int(rect.get("height"))
        fill = rect.get("fill")
        rgb = tuple(int(fill[i:i + 2], 16) for i in (1, 3, 5))
        for r in range(y, y + h):
            for c in range(x, x + w):
                cells[r][c] = rgb
    return cells


def expected() -> tuple[list[list[tuple[int, int, int]]], str]:
    drawing = picture_tool.parse_drawing(SOURCE)
    return drawing.pixels(), svg_text(drawing.pixels(), "popfill")


def check(pixels, svg: str) -> list[str]:
    problems = []
    for size in SIZES:
        path = png_file(size)
        try:
            width, height, found, _ = picture_tool.decode_png(path)
        except picture_tool.PictureError as e:
            problems.append(str(e))
            continue
        want = [[rgb + (255,) for rgb in row] for row in scaled(pixels, size)]
        if (width, height) != (size, size) or found != want:
            problems.append(f"{picture_tool.rel(path)}: stale; run tools/make_icons.py")
    try:
        with open(svg_file(), encoding="utf-8") as f:
            if f.read() != svg:
                problems.append(f"{picture_tool.rel(svg_file())}: stale; run tools/make_icons.py")
        if svg_cells(svg, len(pixels)) != pixels:
            problems.append(f"{picture_tool.rel(svg_file())}: does not show the picture")
    except OSError as e:
        problems.append(f"{picture_tool.rel(svg_file())}: cannot read: {e.strerror}")
    return problems


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true",
                        help="exit 1 when a checked-in icon is missing or stale")
    args = parser.parse_args(argv)
    try:
        pixels, svg = expected()
    except picture_tool.PictureError as e:
        print(e, file=sys.stderr)
        return 1
    if args.check:
        problems = check(pixels, svg)
        for p in problems:
            print(p, file=sys.stderr)
        if problems:
            return 1
        print(f"ok: {len(SIZES)} PNG icons and the SVG up to date")
        return 0
    for size in SIZES:
        os.makedirs(os.path.dirname(png_file(size)), exist_ok=True)
        changed = picture_tool.write_if_changed(png_file(size),
                                                picture_tool.encode_png(scaled(pixels, size)))
        print(f"{'wrote' if changed else 'same '} {picture_tool.rel(png_file(size))}")
    os.makedirs(os.path.dirname(svg_file()), exist_ok=True)
    changed = picture_tool.write_if_changed(svg_file(), svg.encode("utf-8"))
    print(f"{'wrote' if changed else 'same '} {picture_tool.rel(svg_file())}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
