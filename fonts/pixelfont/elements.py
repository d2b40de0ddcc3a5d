"""Box drawing, block elements and geometric shapes, generated from their definitions.

All of them are drawn in the game's character cell: 8 columns (0 to 7) and 8 rows, from one row
below the baseline to the capital height (rows -1 to 6, as `|` spans).

- Box drawing: each character's Unicode name says which arms (up, down, left, right) it has and
  whether each is light (one line) or double (two). A light vertical line runs in column 4, a
  double one in columns 4 and 6; a light horizontal line in row 3 (the hyphen's row), a double one
  in rows 3 and 1. Lines meet at the cell centre: where a double arm turns a corner, its two lines
  nest (the inner line meets the inner, the outer the outer), and where a double line passes a
  perpendicular arm it is broken for it; a light line crosses straight through.
- Blocks: filled fractions of the cell; the shades are regular dot patterns of 1/4, 1/2 and 3/4.
- Geometric shapes: squares, triangles, diamonds and circles drawn as pixel figures as wide as the
  game's advance less one pixel, centred on row 3.

The game's advances place these characters in the cell, so a line or block that starts right of
the cell's column 0 (a right half block, a vertical line) keeps its place: its ink ends at the
advance less one pixel but does not start at the pen (free_left says which).
"""

from __future__ import annotations

import unicodedata

from .compose import from_pixels
from .sources import GAME_PIXEL, Bitmap

TOP, BOTTOM, RIGHT = 6, -1, 7  # the cell's last row above, row below, last column
_COLS = {1: (4,), 2: (4, 6)}  # columns of a light and a double vertical line
_ROWS = {1: (3,), 2: (3, 1)}  # rows of a light and a double horizontal line (top first)
_WEIGHTS = {"LIGHT": 1, "SINGLE": 1, "DOUBLE": 2}
_DIRECTIONS = {
    "UP": ("up",),
    "DOWN": ("down",),
    "LEFT": ("left",),
    "RIGHT": ("right",),
    "VERTICAL": ("up", "down"),
    "HORIZONTAL": ("left", "right"),
}


def _arms(name: str) -> dict[str, int] | None:
    """{arm: 1 light or 2 double} from a box-drawing character's name, or None for one that is
    not made of light and double lines meeting at the centre (heavy, dashed, arcs, diagonals)."""
    if not name.startswith("BOX DRAWINGS "):
        return None
    parts = [part.split() for part in name[len("BOX DRAWINGS ") :].split(" AND ")]
    weights = [next((_WEIGHTS[w] for w in part if w in _WEIGHTS), None) for part in parts]
    default = next((w for w in weights if w), None)
    arms: dict[str, int] = {}
    for part, weight in zip(parts, weights):
        if any(w not in _WEIGHTS and w not in _DIRECTIONS for w in part):
            return None
        for word in part:
            for arm in _DIRECTIONS.get(word, ()):
                arms[arm] = weight or default
    return arms if arms and all(arms.values()) else None


def _box(arms: dict[str, int]) -> set[tuple[int, int]]:
    up, down, left, right = (arms.get(a, 0) for a in ("up", "down", "left", "right"))
    out: set[tuple[int, int]] = set()

    def vertical(x: int, y0: int, y1: int) -> None:
        out.update((x, y) for y in range(min(y0, y1), max(y0, y1) + 1))

    def horizontal(y: int, x0: int, x1: int) -> None:
        out.update((x, y) for x in range(min(x0, x1), max(x0, x1) + 1))

    def top(w):  # a horizontal arm's upper and lower row, a vertical arm's left and right column
        return _ROWS[w][0]

    def low(w):
        return _ROWS[w][-1]

    def lcol(w):
        return _COLS[w][0]

    def rcol(w):
        return _COLS[w][-1]

    # Column 4: the inner line of a double arm's left side, the outer of its right side.
    if up and down and up == 1 and down == 1:
        vertical(4, BOTTOM, TOP)  # a light line crosses straight through
    else:
        if up:
            if left:
                end = top(left) if up == 2 or right else low(left)
            else:
                end = low(right) if right else 3
            vertical(4, TOP, end)
        if down:
            if left:
                end = low(left) if down == 2 or right else top(left)
            else:
                end = top(right) if right else 3
            vertical(4, BOTTOM, end)
    # Column 6: the second line of a double vertical arm.
    if up == 2:
        vertical(6, TOP, top(right) if right else low(left) if left else 3)
    if down == 2:
        vertical(6, BOTTOM, low(right) if right else top(left) if left else 3)
    # Row 3: the upper line of a horizontal arm.
    if left and right and left == 1 and right == 1:
        horizontal(3, 0, RIGHT)
    else:
        if left:
            if up:
                end = lcol(up) if left == 2 or down else rcol(up)
            else:
                end = rcol(down) if down else 4
            horizontal(3, 0, end)
        if right:
            if up:
                end = rcol(up) if right == 2 or down else lcol(up)
            else:
                end = lcol(down) if down else 4
            horizontal(3, RIGHT, end)
    # Row 1: the lower line of a double horizontal arm.
    if left == 2:
        horizontal(1, 0, lcol(down) if down else rcol(up) if up else 4)
    if right == 2:
        horizontal(1, RIGHT, rcol(down) if down else lcol(up) if up else 4)
    return out


def _cell(test) -> set[tuple[int, int]]:
    return {(x, y) for x in range(RIGHT + 1) for y in range(BOTTOM, TOP + 1) if test(x, y)}


_BLOCKS = {
    0x2580: lambda x, y: y >= 3,  # upper half
    0x2584: lambda x, y: y <= 2,  # lower half
    0x2588: lambda x, y: True,  # full
    0x258C: lambda x, y: x <= 3,  # left half
    0x2590: lambda x, y: x >= 4,  # right half
    0x2591: lambda x, y: (x + 2 * (y % 2)) % 4 == 0,  # light shade, 1/4
    0x2592: lambda x, y: (x + y) % 2 == 0,  # medium shade, 1/2
    0x2593: lambda x, y: (x + 2 * (y % 2)) % 4 != 2,  # dark shade, 3/4
}


def _outline(filled: set[tuple[int, int]]) -> set[tuple[int, int]]:
    """The pixels of a figure that touch its outside (side by side)."""
    return {
        (x, y)
        for x, y in filled
        if any(n not in filled for n in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)))
    }


def _figure(kind: str, width: int) -> set[tuple[int, int]]:
    """A filled figure `width` pixels wide (odd or even), centred on row 3."""
    half = (width - 1) / 2
    if kind == "square":
        return {(x, y) for x in range(width) for y in range(3 - width // 2, 3 - width // 2 + width)}
    if kind == "diamond":
        return {(x, y) for x in range(width) for y in range(-1, 8) if abs(x - half) + abs(y - 3) <= half}
    if kind == "circle":
        r = width / 2
        return {
            (x, y)
            for x in range(width)
            for y in range(-1, 8)
            if (x + 0.5 - r) ** 2 + (y - 3 + (0.5 if width % 2 == 0 else 0)) ** 2 <= (r - 0.1) ** 2 + 0.6
        }
    if kind in ("up", "down"):
        # One step in from each side per row, from the full width at the base.
        rows = (width + 1) // 2
        out = set()
        for i in range(rows):
            y = 3 - rows // 2 + i if kind == "up" else 3 + rows // 2 - i
            out.update((x, y) for x in range(i, width - i))
        return out
    if kind in ("right", "left"):
        # Two columns shorter per row away from row 3.
        out = set()
        for y in range(-1, 8):
            reach = width - abs(y - 3) * 2
            out.update((x if kind == "right" else width - 1 - x, y) for x in range(max(0, reach)))
        return out
    raise ValueError(kind)


_SHAPES = {
    0x25A0: ("square", False),
    0x25A1: ("square", True),
    0x25B2: ("up", False),
    0x25B3: ("up", True),
    0x25B6: ("right", False),
    0x25B7: ("right", True),
    0x25BC: ("down", False),
    0x25BD: ("down", True),
    0x25C0: ("left", False),
    0x25C1: ("left", True),
    0x25C6: ("diamond", False),
    0x25C7: ("diamond", True),
    0x25CB: ("circle", True),
    0x25CF: ("circle", False),
}


def _shape(cp: int, width: int) -> set[tuple[int, int]]:
    if cp in _SHAPES:
        kind, hollow = _SHAPES[cp]
        filled = _figure(kind, width)
        return _outline(filled) if hollow else filled
    if cp == 0x25CE:  # bullseye: a ring with a small ring inside
        outer = _outline(_figure("circle", width))
        inner = {(x + (width - 3) // 2, y) for x, y in _outline(_figure("diamond", 3))}
        return outer | inner
    if cp == 0x25D8:  # inverse bullet: a block with a hole in its middle
        block = _figure("square", width)
        return block - {(width // 2, 3)}
    if cp == 0x25E6:  # white bullet: a small ring
        return _outline(_figure("diamond", width))
    return set()


def free_left(cp: int) -> bool:
    """Whether a generated character may start right of the pen: box drawing and blocks keep
    their place in the cell."""
    return 0x2500 <= cp <= 0x259F


def generate(table: dict[int, int]) -> dict[int, Bitmap]:
    """Code point -> bitmap for every box-drawing, block and geometric-shape character of the
    game's table that has a definition here. Raises if a drawing does not fill its advance."""
    out = {}
    for cp in sorted(c for c in table if 0x2500 <= c <= 0x25FF):
        pixels_wide = table[cp] // GAME_PIXEL - 1
        if cp <= 0x257F:
            arms = _arms(unicodedata.name(chr(cp), ""))
            pixels = _box(arms) if arms else set()
        elif cp in _BLOCKS:
            pixels = _cell(_BLOCKS[cp])
        else:
            pixels = _shape(cp, pixels_wide)
        if not pixels:
            continue
        right = max(x for x, _ in pixels)
        if right != pixels_wide - 1:
            raise ValueError(
                f"pixelfont/elements.py: U+{cp:04X} {chr(cp)} ends in column {right}, "
                f"but the game's advance {pixels_wide + 1} wants {pixels_wide - 1}"
            )
        out[cp] = from_pixels(pixels)
    return out
