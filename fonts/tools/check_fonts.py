#!/usr/bin/env python3
"""Check the ten generated fonts against the rules they are built to.

    python fonts/tools/check_fonts.py FONT_DIR [--no-pixels]   (--no-pixels: no drawing, no shear check)

Prints each face's size, glyph count and mapped-character count, then every failed rule; exits 1
if any failed. The fonts are read back with fontTools (every table decompiled) and drawn with
unhinted FreeType, whose coverage must equal the source pixel grid exactly; italic outlines must be
the upright ones sheared.
"""

from __future__ import annotations

import json
import multiprocessing
import os
import sys
from pathlib import Path

from fontTools.ttLib import TTFont

FONTS = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(FONTS))

from pixelfont.raster import rasterize  # noqa: E402
from pixelfont.repertoire import plan_faces  # noqa: E402

STYLES = ("regular", "bold", "italic", "bold-italic")
GAME = [f"{variant}-{style}" for variant in ("modern", "legacy") for style in STYLES]
ALL = GAME + ["enchanting", "illager"]
PRINTABLE = [chr(c) for c in range(0x21, 0x7F)]
LETTERS_DIGITS = [chr(c) for c in range(0x30, 0x7B) if chr(c).isalnum()]
GLYPH0 = {"regular": 600, "bold": 700, "italic": 600, "bold-italic": 700}

failures: list[str] = []


def check(condition: bool, message: str) -> None:
    if not condition:
        failures.append(message)


def table(name: str) -> dict[int, int]:
    data = json.loads((FONTS / "data" / name).read_text(encoding="utf-8"))
    return {ord(ch): round(width * 100) for ch, width in data.items()}


class Face:
    def __init__(self, path: Path):
        self.path = path
        self.font = TTFont(str(path))
        self.font.ensureDecompiled()  # every table, every glyph: a damaged one raises here
        self.cmap = self.font.getBestCmap()
        hmtx = self.font["hmtx"]
        self.glyph0 = hmtx[self.font.getGlyphOrder()[0]][0]
        self.advance = {cp: hmtx[name][0] for cp, name in self.cmap.items()}


def check_metrics(name: str, face: Face) -> None:
    f = face.font
    os2, hhea = f["OS/2"], f["hhea"]
    got = (
        f["head"].unitsPerEm,
        hhea.ascent, hhea.descent, hhea.lineGap,
        os2.sTypoAscender, os2.sTypoDescender, os2.sTypoLineGap,
        os2.usWinAscent, os2.usWinDescent,
    )
    check(got == (1200, 900, -200, 0, 900, -200, 0, 900, 200), f"{name}: vertical metrics {got}")
    formats = sorted({t.format for t in f["cmap"].tables})
    wants = [4, 12] if max(face.cmap) > 0xFFFF else [4]
    check(formats == wants, f"{name}: cmap formats {formats}, expected {wants}")


def check_advances(faces: dict[str, Face]) -> None:
    modern, legacy = table("game-advances-modern.json"), table("game-advances-legacy-unicode.json")
    for variant, reference in (("modern", modern), ("legacy", legacy)):
        regular = faces[f"{variant}-regular"]
        for style in STYLES:
            face = faces[f"{variant}-{style}"]
            bold = "bold" in style
            check(face.cmap.keys() == regular.cmap.keys(), f"{variant}-{style}: maps other characters than regular")
            check(face.glyph0 == GLYPH0[style], f"{variant}-{style}: glyph 0 advances {face.glyph0}")
            wrong = [
                f"U+{cp:04X} {face.advance[cp]} (game {width})"
                for cp, width in reference.items()
                if cp in face.cmap and face.advance[cp] != width + (100 if bold and width else 0)
            ]
            check(not wrong, f"{variant}-{style}: advances differ from the game's: {wrong[:5]}")
        bold, italic, bold_italic = (faces[f"{variant}-{s}"] for s in ("bold", "italic", "bold-italic"))
        wrong = [ch for ch in PRINTABLE if bold.advance[ord(ch)] != regular.advance[ord(ch)] + 100]
        check(not wrong, f"{variant}: bold is not regular + 100 for {wrong}")
        wrong = [cp for cp in regular.cmap if italic.advance[cp] != regular.advance[cp]]
        check(not wrong, f"{variant}: italic advances differ from regular at {wrong[:5]}")
        wrong = [cp for cp in bold.cmap if bold_italic.advance[cp] != bold.advance[cp]]
        check(not wrong, f"{variant}: bold italic advances differ from bold at {wrong[:5]}")
    missing = [f"U+{cp:04X}" for cp in modern if cp not in faces["modern-regular"].cmap]
    check(not missing, f"modern: game characters not mapped: {missing[:5]}")
    check(0x1F525 in faces["modern-regular"].cmap, "modern: U+1F525 not mapped")
    check(0x1F525 not in faces["legacy-regular"].cmap, "legacy: U+1F525 mapped")
    check(max(faces["legacy-regular"].cmap) <= 0xFFFF, "legacy: maps characters above the BMP")
    check(
        faces["legacy-regular"].cmap.keys() < faces["modern-regular"].cmap.keys(),
        "legacy: not a proper subset of modern",
    )
    for style in STYLES:
        m, l = faces[f"modern-{style}"], faces[f"legacy-{style}"]
        wrong = [ch for ch in LETTERS_DIGITS if m.advance[ord(ch)] != l.advance[ord(ch)]]
        check(not wrong, f"{style}: letters and digits measure differently across variants: {wrong}")
        differ = [ch for ch in "\"'()*{}" if m.advance[ord(ch)] == l.advance[ord(ch)]]
        check(not differ, f"{style}: legacy punctuation not wider for {differ}")


def check_alphabets(faces: dict[str, Face]) -> None:
    letters = {ord(c) for c in "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"}
    expected = {
        "enchanting": letters | {0x20, 0x200C},
        "illager": letters | {0x20, 0x200C} | {ord(c) for c in "!,-.0123456789?"},
    }
    for name, chars in expected.items():
        face = faces[name]
        check(set(face.cmap) == chars, f"{name}: maps {sorted(set(face.cmap) ^ chars)} wrongly")
        check(face.glyph0 == 600, f"{name}: glyph 0 advances {face.glyph0}")
        check(face.cmap.get(ord("a")) == face.cmap.get(ord("A")), f"{name}: lowercase differs from capitals")
    check(ord("5") not in faces["enchanting"].cmap, "enchanting: digits mapped")


def check_blanks(faces: dict[str, Face]) -> None:
    """Characters that draw nothing: U+200C and every zero advance, legacy's width-1 characters
    and its soft hyphen. Modern's soft hyphen is drawn. Read from the outlines themselves."""
    legacy_table = table("game-advances-legacy-unicode.json")
    modern_table = table("game-advances-modern.json")
    for name in GAME:
        face = faces[name]
        glyf = face.font["glyf"]

        def inked(cp: int) -> bool:
            return len(glyf[face.cmap[cp]].getCoordinates(glyf)[0]) > 0

        blank = [cp for cp, width in modern_table.items() if width == 0 and cp in face.cmap]
        if name.startswith("legacy"):
            blank += [cp for cp, width in legacy_table.items() if width == 100 and cp in face.cmap]
            blank.append(0xAD)
        else:
            check(inked(0xAD), f"{name}: U+00AD draws nothing")
        wrong = [f"U+{cp:04X}" for cp in sorted(blank) if inked(cp)]
        check(not wrong, f"{name}: {len(wrong)} characters that draw nothing have ink: {wrong[:8]}")
        zero = [f"U+{cp:04X}" for cp, units in face.advance.items() if units == 0 and inked(cp)]
        check(not zero, f"{name}: zero-advance glyphs with ink: {zero[:8]}")


def check_designs() -> None:
    """Every modern-table character with ink is one of our designs on the game-pixel grid (not a
    half-scale Unifont glyph), and every design keeps the ink rule (the plan raises otherwise)."""
    faces, shapes = _PLAN
    modern_table = table("game-advances-modern.json")
    regular = next(f for f in faces if f.filename == "modern-regular.ttf")
    shape_of = {name: shapes[shape] for name, shape, _ in regular.glyphs}
    unifont = [
        f"U+{cp:04X}"
        for cp in sorted(modern_table)
        if shape_of[regular.cmap[cp]].scale != 100 and not shape_of[regular.cmap[cp]].empty
    ]
    check(not unifont, f"modern: {len(unifont)} game characters still drawn from Unifont: {unifont[:12]}")


_PLAN: tuple = ()


def _face_pixels(job: tuple[int, str]) -> list[str]:
    """Failures of one face: glyphs whose coverage is not their pixel grid, and glyphs whose ink
    leaves the room between the pen and the advance less one game pixel (none for a zero
    advance), as FreeType draws them."""
    index, font_dir = job
    faces, shapes = _PLAN
    face = faces[index]
    stem = face.filename[:-4]
    bold = face.info.bold
    by_name = {name: shapes[shape] for name, shape, _ in face.glyphs}
    advance = {name: units for name, _, units in face.glyphs}
    messages = []
    overrun = []
    for scale, ppem in ((100, 12), (50, 24)):
        chars = {cp: by_name[n] for cp, n in face.cmap.items() if by_name[n].scale == scale}
        if not chars:
            continue
        drawn = rasterize(Path(font_dir) / face.filename, ppem, sorted(chars))
        wrong = []
        for cp, bitmap in chars.items():
            if bold:
                # One pixel of the glyph's own grid: 100 units for ours, 50 for Unifont's.
                bitmap = bitmap.emboldened(1)
            want = {
                (x, bitmap.bottom + i)
                for i, row in enumerate(bitmap.rows)
                for x in range(row.bit_length())
                if row >> x & 1
            }
            r = drawn[cp]
            got, grey, inked = set(), False, set()
            for j in range(r.rows):
                for i in range(r.width):
                    value = r.coverage[j * r.width + i]
                    if value:
                        inked.add(r.left + i)
                    if value == 255:
                        got.add((r.left + i, r.top - 1 - j))
                    elif value:
                        grey = True
            if grey or got != want:
                wrong.append(f"U+{cp:04X}")
            room = (advance[face.cmap[cp]] - 100) * ppem // 1200  # pixels from the pen
            if inked and (min(inked) < 0 or max(inked) >= room):
                overrun.append(f"U+{cp:04X}")
        if wrong:
            messages.append(f"{stem}: {len(wrong)} glyphs at {ppem} px differ from their pixels: {wrong[:8]}")
    if overrun:
        messages.append(f"{stem}: {len(overrun)} glyphs ink beyond pen..advance-1px: {overrun[:8]}")
    return messages


def _contours(font: TTFont, name: str) -> list[tuple]:
    """A glyph's outline with its composites resolved: each contour from its lowest, leftmost
    point, sorted, so that outlines that differ only in how they are stored compare equal."""
    glyf = font["glyf"]
    coords, ends, _ = glyf[name].getCoordinates(glyf)
    points = [(int(x), int(y)) for x, y in coords]
    out, start = [], 0
    for end in ends:
        c = points[start : end + 1]
        start = end + 1
        i = min(range(len(c)), key=lambda k: (c[k][1], c[k][0]))
        out.append(tuple(c[i:] + c[:i]))
    return sorted(out)


def _italic_outlines(job: tuple[str, str, str]) -> list[str]:
    """Failures of an italic face whose outlines are not its upright face's sheared: every point
    moved right by y / 4 rounded half up."""
    font_dir, upright, slanted = job
    a, b = TTFont(str(Path(font_dir) / f"{upright}.ttf")), TTFont(str(Path(font_dir) / f"{slanted}.ttf"))
    ca, cb = a.getBestCmap(), b.getBestCmap()
    done, wrong = set(), []
    for cp in sorted(ca):
        pair = (ca[cp], cb.get(cp))
        if pair in done:
            continue
        done.add(pair)
        sheared = [[(x + (y + 2) // 4, y) for x, y in c] for c in _contours(a, pair[0])]
        want = []
        for c in sheared:
            i = min(range(len(c)), key=lambda k: (c[k][1], c[k][0]))
            want.append(tuple(c[i:] + c[:i]))
        if pair[1] is None or _contours(b, pair[1]) != sorted(want):
            wrong.append(f"U+{cp:04X}")
    return [f"{slanted}: {len(wrong)} outlines are not {upright}'s sheared: {wrong[:8]}"] if wrong else []


def check_italic(font_dir: Path) -> None:
    """Italic and bold italic outlines, composites resolved, are the upright ones sheared."""
    jobs = [
        (str(font_dir), f"{variant}-{upright}", f"{variant}-{slanted}")
        for variant in ("modern", "legacy")
        for upright, slanted in (("regular", "italic"), ("bold", "bold-italic"))
    ]
    with multiprocessing.get_context("fork").Pool(len(os.sched_getaffinity(0))) as pool:
        for messages in pool.imap_unordered(_italic_outlines, jobs):
            for message in messages:
                check(False, message)


def check_pixels(font_dir: Path) -> None:
    """Every regular and bold glyph's FreeType coverage is its pixel grid: 255 inside, 0 outside.

    Our designs are drawn at 12 px per em (one game pixel per screen pixel), Unifont's glyphs at
    24 px (one Unifont pixel per screen pixel). Italic shears the grid, so it is only drawn.
    """
    jobs = [(i, str(font_dir)) for i, f in enumerate(_PLAN[0]) if not f.info.italic]
    with multiprocessing.get_context("fork").Pool(len(os.sched_getaffinity(0))) as pool:
        for messages in pool.imap_unordered(_face_pixels, jobs):
            for message in messages:
                check(False, message)


def main(argv: list[str]) -> int:
    pixels = "--no-pixels" not in argv
    argv = [a for a in argv if a != "--no-pixels"]
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    font_dir = Path(argv[1])
    faces = {}
    total = 0
    for name in ALL:
        path = font_dir / f"{name}.ttf"
        faces[name] = face = Face(path)
        size = path.stat().st_size
        total += size
        glyphs = len(face.font.getGlyphOrder())
        print(f"{name + '.ttf':24} {size:>11,} bytes {glyphs:>7,} glyphs {len(face.cmap):>7,} characters")
        check_metrics(name, face)
    print(f"{'together':24} {total:>11,} bytes")
    check_advances(faces)
    check_alphabets(faces)
    check_blanks(faces)
    global _PLAN
    try:
        _PLAN = plan_faces(FONTS)
    except ValueError as e:
        check(False, str(e))
    if _PLAN:
        check_designs()
    if pixels and _PLAN:
        check_pixels(font_dir)
        check_italic(font_dir)
    for message in failures:
        print("FAIL", message)
    print("all checks passed" if not failures else f"{len(failures)} checks failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
