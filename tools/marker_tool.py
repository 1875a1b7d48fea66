#!/usr/bin/env python3
"""Proposes enemy position markers for the level pictures.

Each level's enemies start on markers: cells of the picture that can be filled, well inside
the outline and spread apart. For every picture listed in assets/pictures/index.json this
tool reads its text drawing, keeps the cells at least MIN_CLEARANCE cells away from any
outline cell, and picks as many as the level's enemy row asks for by farthest-point
sampling (the first is the roomiest cell). It writes assets/pictures/markers.json:

    {"01_sun.png": [[col, row], ...], ...}   # col from the left, row from the top

Usage: tools/marker_tool.py [--dir assets/pictures] [--check]
--check exits 1 when markers.json differs from what the tool would write.
"""
import argparse
import json
import sys
from collections import deque
from pathlib import Path

# Number of enemies of each level's row of the level enemy table (level 0 has none). The
# game's tests check that markers.json agrees with the table in the code.
ENEMY_COUNTS = [0, 1, 1, 2, 2, 1, 1, 2, 2, 2, 3, 2, 1, 2, 2, 3, 3, 2, 1, 2, 2, 1, 2, 2, 2, 1, 2, 2,
                3, 3, 2, 2, 3, 2, 2, 3, 2, 2, 1, 1, 3, 3, 2, 2, 2, 1, 3, 3, 3, 3, 3, 3, 3, 3, 3,
                3, 3]
MIN_CLEARANCE = 3


def read_grid(txt: Path):
    lines = txt.read_text(encoding="utf-8").splitlines()
    grid = [l for l in lines if l and ":" not in l]
    return grid


def clearance(grid):
    """Distance in cells (4-neighbour steps) from each cell to the nearest outline cell."""
    n = len(grid)
    dist = [[None] * n for _ in range(n)]
    q = deque()
    for r in range(n):
        for c in range(n):
            if grid[r][c] == "#":
                dist[r][c] = 0
                q.append((r, c))
    while q:
        r, c = q.popleft()
        for dr, dc in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            rr, cc = r + dr, c + dc
            if 0 <= rr < n and 0 <= cc < n and dist[rr][cc] is None:
                dist[rr][cc] = dist[r][c] + 1
                q.append((rr, cc))
    return dist


def propose(grid, count):
    if count == 0:
        return []
    dist = clearance(grid)
    n = len(grid)
    # The roomiest cells first: fall back to narrower ones only when a picture has too few.
    for need in range(MIN_CLEARANCE, 0, -1):
        candidates = [(r, c) for r in range(n) for c in range(n) if dist[r][c] >= need]
        if len(candidates) >= count * 4:
            break
    if len(candidates) < count:
        raise ValueError(f"only {len(candidates)} fillable cells for {count} markers")
    # Start from the roomiest cell nearest the centre, then keep taking the cell farthest
    # from those chosen (ties: the roomier one), so enemies start spread over the field.
    centre = (n - 1) / 2
    first = max(candidates, key=lambda p: (dist[p[0]][p[1]], -abs(p[0] - centre) - abs(p[1] - centre)))
    chosen = [first]
    while len(chosen) < count:
        def score(p):
            d = min((p[0] - q[0]) ** 2 + (p[1] - q[1]) ** 2 for q in chosen)
            return (d, dist[p[0]][p[1]])
        chosen.append(max((p for p in candidates if p not in chosen), key=score))
    return [[c, r] for r, c in chosen]


def build(folder: Path):
    index = json.loads((folder / "index.json").read_text(encoding="utf-8"))
    out = {}
    for level, entry in enumerate(index):
        png = entry["file"]
        txt = folder / (Path(png).stem + ".txt")
        count = ENEMY_COUNTS[level] if level < len(ENEMY_COUNTS) else 0
        try:
            out[png] = propose(read_grid(txt), count)
        except (OSError, ValueError) as e:
            raise SystemExit(f"{txt}: {e}")
    return out


def dump(markers):
    lines = [f'  "{k}": {json.dumps(v)}' for k, v in markers.items()]
    return "{\n" + ",\n".join(lines) + "\n}\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--dir", default=str(Path(__file__).resolve().parent.parent / "assets" / "pictures"))
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args()
    folder = Path(args.dir)
    text = dump(build(folder))
    target = folder / "markers.json"
    if args.check:
        if not target.exists() or target.read_text(encoding="utf-8") != text:
            print(f"{target} is out of date: run tools/marker_tool.py", file=sys.stderr)
            return 1
        return 0
    target.write_text(text, encoding="utf-8")
    print(f"wrote {target}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
