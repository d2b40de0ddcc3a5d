"""Which characters each of the ten faces maps, with which shape and which advance.

Advances are in font units. The rules (fonts/README.md has the reasoning):

- our designs advance as their files say; the game-font designs match the game's own widths;
- a Unifont glyph advances as the variant's table of game widths says where it lists the
  character, else by its inked width plus one game pixel; its ink starts at the pen, except that
  a modern glyph with a game width is centred in that width less one pixel (the game draws those
  characters from narrower designs of its own); a glyph without ink advances by half its Unifont cell (400
  units for a narrow cell, 800 for a wide one);
- ink never overruns: a Unifont glyph wider than its fixed advance less one game pixel is narrowed
  to it by merging its most alike neighbouring columns; a zero advance, a legacy width of 1 (the older game had no glyph there) and
  the legacy soft hyphen draw nothing, nor do the control characters (never drawn) and the
  invisible format characters and variation selectors;
- bold adds one game pixel to every advance except a zero one; italic keeps the regular advance.
"""

from __future__ import annotations

import json
import sys
from dataclasses import dataclass, field
from pathlib import Path

from . import elements
from .designs import GENERATED, check_ink, load_designs
from .sources import EMPTY, GAME_PIXEL, UNIFONT_PIXEL, Bitmap, read_designs, read_hex_cells
from .ttf import FaceInfo

STYLES = ("Regular", "Bold", "Italic", "Bold Italic")
LATIN = range(0xA0, 0x180)  # Latin-1 Supplement and Latin Extended-A
CONTROLS = [*range(0x00, 0x20), *range(0x7F, 0xA0)]
# Invisible format characters, separators and variation selectors: Unifont shows them as dashed
# boxes with their abbreviations, but text never shows them.
INVISIBLE = [
    0x034F, 0x061C, 0x180E, *range(0x200B, 0x2010), 0x2028, 0x2029, *range(0x202A, 0x202F),
    *range(0x2060, 0x2065), *range(0x2066, 0x2070), *range(0xFE00, 0xFE10), 0xFEFF,
    *range(0xFFF9, 0xFFFC),
]


@dataclass
class Face:
    filename: str
    info: FaceInfo
    style: str
    glyphs: list[tuple[str, int, int]] = field(default_factory=list)  # name, shape, advance
    cmap: dict[int, str] = field(default_factory=dict)


def _glyph_name(cp: int) -> str:
    return f"uni{cp:04X}" if cp <= 0xFFFF else f"u{cp:05X}"


def _load_table(root: Path, name: str) -> dict[int, int]:
    path = root / "data" / name
    table = json.loads(path.read_text(encoding="utf-8"))
    return {ord(ch): int(round(width * GAME_PIXEL)) for ch, width in table.items()}


def _unifont_advance(bitmap: Bitmap, cell: int) -> int:
    if bitmap.empty:
        return cell * UNIFONT_PIXEL
    return bitmap.ink_width * UNIFONT_PIXEL + GAME_PIXEL


def _fitted(bitmap: Bitmap, advance: int) -> Bitmap:
    """The glyph narrowed to its advance less one game pixel, so that it never touches the next
    glyph: while it is too wide, the two neighbouring columns that differ least (empty or equal
    ones first, then those nearest the middle) are merged into one. The strokes at its edges
    stay, where cutting columns off would lose them."""
    room = max(0, (advance - GAME_PIXEL) // bitmap.scale)
    if bitmap.ink_width <= room:
        return bitmap
    if room == 0:
        return EMPTY
    rows = list(bitmap.rows)
    width = bitmap.ink_width
    while width > room:
        columns = [sum(((row >> x) & 1) << i for i, row in enumerate(rows)) for x in range(width)]
        middle = (width - 2) / 2
        x = min(range(width - 1), key=lambda k: (bin(columns[k] ^ columns[k + 1]).count("1"), abs(k - middle), k))
        low = (1 << x) - 1
        rows = [(row & low) | ((((row >> x) | (row >> (x + 1))) & 1) << x) | ((row >> (x + 2)) << (x + 1)) for row in rows]
        width -= 1
    return Bitmap(tuple(rows), bitmap.bottom, bitmap.scale)


def _centred(bitmap: Bitmap, advance: int) -> tuple[Bitmap, int]:
    """A Unifont glyph whose advance the game fixes, its ink centred in the advance less one pixel
    (and clipped to it where it is wider)."""
    spare = (advance - GAME_PIXEL) // UNIFONT_PIXEL - bitmap.ink_width
    if spare < 2 or bitmap.empty:
        return _fitted(bitmap, advance), advance
    shift = spare // 2
    return Bitmap(tuple(row << shift for row in bitmap.rows), bitmap.bottom, bitmap.scale), advance


def _designs(root: Path, name: str):
    out = {}
    for design in read_designs(root / "glyphs" / name):
        out[design.key] = design
    return out


class _Shapes:
    """Interns bitmaps so that equal shapes share one index (and one compiled record per style)."""

    def __init__(self):
        self.index: dict[Bitmap, int] = {}
        self.list: list[Bitmap] = []

    def __call__(self, bitmap: Bitmap) -> int:
        found = self.index.get(bitmap)
        if found is None:
            found = self.index[bitmap] = len(self.list)
            self.list.append(bitmap)
        return found


def _faces_of(family, stem, notdef, chars, shapes, styles=STYLES):
    """Faces of one family from its regular repertoire {cp: (bitmap, advance)}."""
    faces = []
    for style in styles:
        bold = "Bold" in style
        suffix = style.lower().replace(" ", "-")
        face = Face(
            f"{stem}-{suffix}.ttf" if len(styles) > 1 else f"{stem}.ttf",
            FaceInfo(family, style, bold, "Italic" in style),
            style,
        )

        def advance_of(advance):
            return advance + GAME_PIXEL if bold and advance else advance

        face.glyphs.append((".notdef", shapes(notdef[0]), advance_of(notdef[1])))
        names: dict[tuple[int, int], str] = {}
        for cp in sorted(chars):
            bitmap, advance = chars[cp]
            key = (shapes(bitmap), advance_of(advance))
            name = names.get(key)
            if name is None:
                name = names[key] = _glyph_name(cp)
                face.glyphs.append((name, key[0], key[1]))
            face.cmap[cp] = name
        faces.append(face)
    return faces


def modern_designs(root: Path, lenient: str | None = None):
    """Code point -> designs.Glyph for every own design of the modern font beyond ASCII (the
    design files and the generated elements), checked against the game's table and the ink rule.

    Any fault raises ValueError, naming file:line; with `lenient` (a design file's name, or "")
    only the faults of that file do, those of the others are printed as warnings and their
    glyphs left out, so that one file can be looked at while another is being mended."""
    ascii_designs = _designs(root, "ascii.txt")
    ascii_designs.pop(".notdef")
    table = _load_table(root, "game-advances-modern.json")
    errors: list[str] = []
    glyphs = load_designs(root, ascii_designs, table, elements.generate(table), errors=errors)
    errors += check_ink(glyphs, exempt=lambda cp: glyphs[cp].kind == GENERATED and elements.free_left(cp))
    mine = errors if lenient is None else [e for e in errors if lenient and e.startswith(lenient + ":")]
    if mine:
        raise ValueError("faults in the glyph designs:\n  " + "\n  ".join(mine))
    for message in errors:
        print(f"warning: {message}", file=sys.stderr)
    return glyphs


def plan_faces(root: Path, modern_only: bool = False, only=None, lenient=None) -> tuple[list[Face], list[Bitmap]]:
    """The ten faces and the distinct shapes they use; with `modern_only` the four modern faces,
    mapping only the code points `only` (all when None). `lenient`: see modern_designs."""
    modern_table = _load_table(root, "game-advances-modern.json")
    legacy_table = _load_table(root, "game-advances-legacy-unicode.json")
    unifont = read_hex_cells(root / "unifont" / "unifont.hex")
    unifont.update(read_hex_cells(root / "unifont" / "upper.hex"))
    ascii_designs = _designs(root, "ascii.txt")
    legacy_designs = _designs(root, "legacy.txt")
    notdef = ascii_designs.pop(".notdef")
    notdef_glyph = (notdef.bitmap, notdef.advance * GAME_PIXEL)

    def design_chars(designs):
        out = {}
        for d in designs.values():
            if d.codepoint is None:
                continue
            if d.advance is None:
                raise ValueError(f"glyph {d.key} (line {d.line}) has no advance")
            out[d.codepoint] = (d.bitmap, d.advance * GAME_PIXEL)
        return out

    ascii_chars = design_chars(ascii_designs)

    modern = {}
    for cp, (bitmap, cell) in unifont.items():
        if cp > 0xFFFF and cp not in modern_table:
            continue
        if cp in modern_table:
            modern[cp] = _centred(bitmap, modern_table[cp])
        else:
            modern[cp] = (bitmap, _unifont_advance(bitmap, cell))
    for cp, glyph in modern_designs(root, lenient).items():
        modern[cp] = (glyph.bitmap, glyph.advance)
    modern.update(ascii_chars)
    missing = sorted(cp for cp in modern_table if cp not in modern)
    if missing:
        raise ValueError(f"modern characters without a glyph: {missing[:10]}")
    for cp, width in modern_table.items():
        if width == 0:
            modern[cp] = (EMPTY, 0)  # U+200C: nothing drawn, nothing advanced
    shapes = _Shapes()
    if modern_only:
        if only is not None:
            modern = {cp: modern[cp] for cp in only if cp in modern}
        return _faces_of("Quorin Modern", "modern", notdef_glyph, modern, shapes), shapes.list

    legacy = {}
    for cp, (bitmap, cell) in unifont.items():
        if cp > 0xFFFF:
            continue
        if cp in legacy_table:
            # The older game measured these from its own Unifont pages, ink at the pen: keep it
            # there. It had no glyph for those of width 1 and drew nothing.
            width = legacy_table[cp]
            legacy[cp] = (EMPTY if width <= GAME_PIXEL else _fitted(bitmap, width), width)
        elif cp in LATIN:
            legacy[cp] = (bitmap, _unifont_advance(bitmap, cell))
    legacy.update(ascii_chars)
    legacy.update(design_chars(legacy_designs))
    legacy[0xAD] = (EMPTY, legacy[0xAD][1])  # the soft hyphen: invisible, as the older game drew it
    # The C0 and C1 control characters are never drawn (layout drops them), and the invisible
    # characters show nothing: no outlines for Unifont's boxes, the advances kept.
    for chars in (modern, legacy):
        for cp in CONTROLS + INVISIBLE:
            if cp in chars:
                chars[cp] = (EMPTY, chars[cp][1])

    faces = _faces_of("Quorin Modern", "modern", notdef_glyph, modern, shapes)
    faces += _faces_of("Quorin Legacy", "legacy", notdef_glyph, legacy, shapes)
    for family, stem in (("Quorin Enchanting", "enchanting"), ("Quorin Illager", "illager")):
        designs = _designs(root, f"{stem}.txt")
        chars = design_chars(designs)
        for cp in range(ord("a"), ord("z") + 1):
            chars.setdefault(cp, chars[cp - 32])  # lowercase shares the capitals
        chars.setdefault(0x20, (EMPTY, 4 * GAME_PIXEL))
        chars.setdefault(0x200C, (EMPTY, 0))
        own = designs.get(".notdef")
        glyph0 = (own.bitmap, own.advance * GAME_PIXEL) if own else notdef_glyph
        faces += _faces_of(family, stem, glyph0, chars, shapes, styles=("Regular",))
    return faces, shapes.list
