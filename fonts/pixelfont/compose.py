"""Accented Latin of the modern game font: our base letters with our pixel diacritics.

glyphs/latin.txt holds the marks, the letters and signs drawn whole, and one composition rule per
accented letter; its header describes where a mark is placed.
"""

from __future__ import annotations

from pathlib import Path

from .sources import GAME_PIXEL, Bitmap, Design, read_designs


def _pixels(bitmap: Bitmap, dx: int = 0, dy: int = 0) -> set[tuple[int, int]]:
    out = set()
    for i, row in enumerate(bitmap.rows):
        x = 0
        while row:
            if row & 1:
                out.add((x + dx, bitmap.bottom + i + dy))
            row >>= 1
            x += 1
    return out


def _bitmap(pixels: set[tuple[int, int]]) -> Bitmap:
    left = min(x for x, _ in pixels)
    shift = -left if left < 0 else 0  # a mark wider than a narrow base: move both right
    bottom = min(y for _, y in pixels)
    top = max(y for _, y in pixels)
    rows = [0] * (top - bottom + 1)
    for x, y in pixels:
        rows[y - bottom] |= 1 << (x + shift)
    return Bitmap(tuple(rows), bottom, GAME_PIXEL)


def _place(base: Bitmap, mark: Bitmap, place: str, options: dict[str, str]) -> tuple[int, int]:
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


def compose_latin(
    root: Path, ascii_designs: dict[str, Design], table: dict[int, int]
) -> dict[int, tuple[Bitmap, int]]:
    """Code point -> (bitmap, advance in font units) for the designed accented Latin."""
    designs = read_designs(root / "glyphs" / "latin.txt")
    marks = {}
    bases: dict[str, Bitmap] = {}
    out: dict[int, tuple[Bitmap, int]] = {}
    for d in ascii_designs.values():
        if d.codepoint is not None:
            bases[chr(d.codepoint)] = d.bitmap

    def advance_of(cp: int, bitmap: Bitmap, given: int | None) -> int:
        if given is not None and cp in table and table[cp] != given * GAME_PIXEL:
            raise ValueError(f"latin.txt: U+{cp:04X} advance {given} but the game's is {table[cp] // GAME_PIXEL}")
        if cp in table:
            return table[cp]
        return given * GAME_PIXEL if given is not None else (bitmap.ink_width + 1) * GAME_PIXEL

    for d in designs:
        if d.key.startswith("mark:"):
            marks[d.key[5:]] = (d.bitmap, d.options.get("place", "above"))
        elif "compose" not in d.options:
            cp = d.codepoint
            out[cp] = (d.bitmap, advance_of(cp, d.bitmap, d.advance))
            bases[chr(cp)] = d.bitmap
    for d in designs:
        if "compose" not in d.options:
            continue
        base_name, mark_name = d.options["compose"].split("+")
        base = bases[base_name]
        mark, place = marks[mark_name]
        x, y = _place(base, mark, place, {**d.options, "name": mark_name})
        bitmap = _bitmap(_pixels(base) | _pixels(mark, x, y - mark.bottom))
        out[d.codepoint] = (bitmap, advance_of(d.codepoint, bitmap, d.advance))
    return out
