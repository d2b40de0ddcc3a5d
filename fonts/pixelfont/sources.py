"""Reading the glyph sources: our pixel grids (glyphs/*.txt) and GNU Unifont hex files.

Every glyph shape becomes a Bitmap: rows of bits, one per pixel, and the size of its pixels in
font units. A Bitmap is a plain hashable tuple, so equal shapes are traced and compiled once for
all the faces that use them.
"""

from __future__ import annotations

from dataclasses import dataclass
from pathlib import Path
from typing import NamedTuple

GAME_PIXEL = 100  # font units per game pixel (12 px per em at 1200 units per em)
UNIFONT_PIXEL = 50  # Unifont's 16-pixel cell drawn at half scale
UNIFONT_DESCENT = 2  # Unifont rows below the baseline


class Bitmap(NamedTuple):
    """A pixel shape. `rows` run bottom to top; bit i of a row is column i from the left."""

    rows: tuple[int, ...]
    bottom: int  # row index of rows[0] relative to the baseline, in pixels (-1: first row below)
    scale: int  # font units per pixel

    @property
    def ink_width(self) -> int:
        """Columns from the pen position to the rightmost inked column, in pixels."""
        mask = 0
        for row in self.rows:
            mask |= row
        return mask.bit_length()

    @property
    def empty(self) -> bool:
        return not any(self.rows)

    def emboldened(self, shift: int) -> "Bitmap":
        """The shape united with itself moved `shift` pixels to the right."""
        return Bitmap(tuple(row | (row << shift) for row in self.rows), self.bottom, self.scale)

    def bold(self) -> "Bitmap":
        """The game's bold: the shape united with itself moved one of its own pixels right.

        That is 100 units for our designs and 50 for Unifont's half-scale glyphs, as the game
        emboldens its half-scale Unicode glyphs; a one-pixel Unifont stroke becomes two pixels
        wide instead of two strokes with a gap. The bold advance still grows by a game pixel.
        """
        return self.emboldened(1)


EMPTY = Bitmap((), 0, GAME_PIXEL)


@dataclass
class Design:
    """One block of a glyph text file."""

    key: str  # "U+0041" style code point or a name such as ".notdef"
    advance: int | None  # game pixels, None where the file gives none
    bitmap: Bitmap
    line: int  # where the block starts, for error messages
    options: dict[str, str]  # further key=value fields of the header

    @property
    def codepoint(self) -> int | None:
        return int(self.key[2:], 16) if self.key.startswith("U+") else None


def _bitmap(grid: list[str], below: int) -> Bitmap:
    rows = []
    for text in reversed(grid):  # bottom row first
        bits = 0
        for column, cell in enumerate(text):
            if cell == "#":
                bits |= 1 << column
        rows.append(bits)
    while rows and rows[-1] == 0:
        rows.pop()
    bottom = -below
    while rows and rows[0] == 0:
        rows.pop(0)
        bottom += 1
    return Bitmap(tuple(rows), bottom if rows else 0, GAME_PIXEL)


def read_designs(path: Path) -> list[Design]:
    """Parse a glyph file: blocks of a header line and grid rows, '-' rows marking the baseline.

    Header: `KEY [NAME] [advance=N] [other=value ...]`. Lines starting with '#' followed by a space
    or standing alone are comments; grid rows consist only of '#' and '.'.
    """
    designs: list[Design] = []
    current: dict | None = None

    def finish():
        if current is None:
            return
        grid, below = current["above"], len(current["below"])
        if current["baseline"]:
            grid = current["above"] + current["below"]
        else:
            below = 0
        designs.append(
            Design(
                current["key"],
                current["advance"],
                _bitmap(grid, below),
                current["line"],
                current["options"],
            )
        )

    for number, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = raw.rstrip()
        if not line:
            continue
        if set(line) <= {"#", "."} and current is not None and not line.startswith("# "):
            (current["below"] if current["baseline"] else current["above"]).append(line)
        elif set(line) == {"-"} and current is not None:
            if current["baseline"]:
                raise ValueError(f"{path}:{number}: second baseline in one glyph")
            current["baseline"] = True
        elif line.startswith("#"):
            continue
        else:
            finish()
            fields = line.split()
            options = {}
            for field in fields[1:]:
                if "=" in field:
                    name, value = field.split("=", 1)
                    options[name] = value
            advance = options.pop("advance", None)
            current = {
                "key": fields[0],
                "advance": int(advance) if advance is not None else None,
                "options": options,
                "above": [],
                "below": [],
                "baseline": False,
                "line": number,
            }
    finish()
    return designs


def read_hex_cells(path: Path) -> dict[int, tuple[Bitmap, int]]:
    """Unifont .hex glyphs: code point -> (half-scale Bitmap with its left bearing removed, cell width)."""
    glyphs: dict[int, tuple[Bitmap, int]] = {}
    for line in path.read_text(encoding="ascii").splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        code, digits = line.split(":")
        cell = len(digits) // 4  # 16 rows of 8 or 16 bits
        step = cell // 4
        rows = []
        for r in range(16):
            value = int(digits[r * step : (r + 1) * step], 16)
            # Hex rows have the leftmost pixel in the most significant bit; ours in the least.
            rows.append(int(f"{value:0{cell}b}"[::-1], 2))
        rows.reverse()  # bottom row first
        mask = 0
        for row in rows:
            mask |= row
        if mask:
            left = (mask & -mask).bit_length() - 1
            rows = [row >> left for row in rows]
        bottom = -UNIFONT_DESCENT
        while rows and rows[-1] == 0:
            rows.pop()
        while rows and rows[0] == 0:
            rows.pop(0)
            bottom += 1
        bitmap = Bitmap(tuple(rows), bottom if rows else 0, UNIFONT_PIXEL)
        glyphs[int(code, 16)] = (bitmap, cell)
    return glyphs
