"""Placing a pixel diacritic on a base glyph, for the compose= rules of the design files.

A mark above sits one empty row over the base's top row, centred on its ink (rounded left); below,
it hangs from the baseline (an ogonek at the right foot); right, it stands one column right of the
ink, at the top. x=COL y=ROW put the mark's bottom-left pixel elsewhere (row 0 on the baseline).
"""

from __future__ import annotations

from .sources import GAME_PIXEL, Bitmap


def pixels(bitmap: Bitmap, dx: int = 0, dy: int = 0) -> set[tuple[int, int]]:
    out = set()
    for i, row in enumerate(bitmap.rows):
        x = 0
        while row:
            if row & 1:
                out.add((x + dx, bitmap.bottom + i + dy))
            row >>= 1
            x += 1
    return out


def from_pixels(pixels: set[tuple[int, int]]) -> Bitmap:
    left = min(x for x, _ in pixels)
    shift = -left if left < 0 else 0  # a mark wider than a narrow base: move both right
    bottom = min(y for _, y in pixels)
    top = max(y for _, y in pixels)
    rows = [0] * (top - bottom + 1)
    for x, y in pixels:
        rows[y - bottom] |= 1 << (x + shift)
    return Bitmap(tuple(rows), bottom, GAME_PIXEL)


def place(base: Bitmap, mark: Bitmap, place: str, options: dict[str, str]) -> tuple[int, int]:
    """Column and row of the mark's bottom-left pixel."""
    width, mark_width = base.ink_width, mark.ink_width
    height = len(mark.rows)
    top = base.bottom + len(base.rows)  # first row above the base's ink
    if place == "above":
        x, y = (width - mark_width) // 2, top + 1
    elif place == "below":
        x, y = (width - mark_width) // 2, -height
    elif place == "right":
        x, y = width + 1, top - height
    else:
        raise ValueError(f"unknown mark placement {place!r}")
    if place == "below" and options.get("name") == "ogonek":
        x = width - mark_width
    return int(options.get("x", x)), int(options.get("y", y))
