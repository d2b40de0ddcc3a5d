#!/usr/bin/env python3
"""Recover 16-pixel bitmaps from Unifont's supplementary-plane OpenType font.

    python fonts/tools/extract_upper.py [unifont_upper.otf] > fonts/unifont/upper.hex

unifont_upper.otf draws every pixel as a square of its outline, so sampling each pixel's centre
against the outline gives back the original bitmap. Only the characters above the Basic
Multilingual Plane that the modern game font lists are written, in Unifont's .hex format.
"""

import json
import sys
from pathlib import Path

from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.ttLib import TTFont

FONTS = Path(__file__).resolve().parent.parent
DEFAULT = "/usr/share/fonts/opentype/unifont/unifont_upper.otf"


def polygons(glyph_set, name):
    pen = DecomposingRecordingPen(glyph_set)
    glyph_set[name].draw(pen)
    out, current = [], []
    for op, args in pen.value:
        if op == "moveTo":
            current = [args[0]]
        elif op == "lineTo":
            current.append(args[0])
        elif op in ("closePath", "endPath"):
            out.append(current)
            current = []
        else:
            raise ValueError(f"{name}: unexpected curve segment {op}")
    return out


def winding(polys, x, y):
    """Non-zero winding number of the point (x, y)."""
    total = 0
    for poly in polys:
        for (x0, y0), (x1, y1) in zip(poly, poly[1:] + poly[:1]):
            if y0 <= y < y1 and (x1 - x0) * (y - y0) - (x - x0) * (y1 - y0) > 0:
                total += 1
            elif y1 <= y < y0 and (x1 - x0) * (y - y0) - (x - x0) * (y1 - y0) < 0:
                total -= 1
    return total


def main():
    font = TTFont(sys.argv[1] if len(sys.argv) > 1 else DEFAULT)
    upem = font["head"].unitsPerEm
    pixel = upem // 16
    descent = -font["hhea"].descent  # two pixels below the baseline
    cmap = font.getBestCmap()
    glyph_set = font.getGlyphSet()
    table = json.loads((FONTS / "data" / "game-advances-modern.json").read_text(encoding="utf-8"))
    wanted = sorted(ord(ch) for ch in table if ord(ch) > 0xFFFF)
    for cp in wanted:
        name = cmap[cp]
        columns = font["hmtx"][name][0] // pixel
        polys = polygons(glyph_set, name)
        digits = []
        for row in range(16):
            y = (15 - row) * pixel - descent + pixel / 2
            bits = 0
            for column in range(columns):
                if winding(polys, column * pixel + pixel / 2, y):
                    bits |= 1 << (columns - 1 - column)
            digits.append(f"{bits:0{columns // 4}X}")
        print(f"{cp:05X}:{''.join(digits)}")


if __name__ == "__main__":
    main()
